// The host's media services (ISharedServices::GetMaterialServices): materials
// made from names and parameter texts, texture pixels, images of dynamic
// textures and video writers.
#pragma once

#include <cstdint>

class IMaterial;
class ITexture;
class IVideoWriter;

class IMediaServices
{
public:
    // A material for the name, made with the parameter text and the host's
    // three flags, or null. The material is a valid engine material; like
    // FindMaterial, no reference is added for the caller.
    virtual IMaterial* LoadMaterial(const char* name, const char* parameters, int flag1, int flag2, int flag3) = 0;
    // The pixel at (x, y) of the texture's image as a packed colour (red in
    // the lowest byte, alpha in the highest); 0 outside the image.
    virtual uint32_t ReadTexturePixel(ITexture* texture, int x, int y) = 0;
    // Replaces the texture's image with the one the text describes (the host
    // decides what the text means); the caller then uploads it.
    virtual void SetDynamicImage(ITexture* texture, const char* image) = 0;
    // A new video writer, or null.
    virtual IVideoWriter* CreateVideoWriter() = 0;

protected:
    ~IMediaServices() = default;
};
