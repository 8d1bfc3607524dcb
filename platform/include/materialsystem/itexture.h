// Textures of the engine's material system.
#pragma once

struct Rect_t
{
    int x, y, width, height;
};

// A texture. As with materials, a kept pointer holds a reference.
class ITexture
{
public:
    virtual const char* GetName() const = 0;
    // Size of the image in memory.
    virtual int GetActualWidth() const = 0;
    virtual int GetActualHeight() const = 0;
    // Size the texture is drawn at (its size before any down-scaling).
    virtual int GetMappingWidth() const = 0;
    virtual int GetMappingHeight() const = 0;
    virtual int GetNumAnimationFrames() const = 0;
    // The stand-in for a texture that could not be loaded.
    virtual bool IsError() const = 0;
    virtual void IncrementReferenceCount() = 0;
    virtual void DecrementReferenceCount() = 0;
    virtual int GetReferenceCount() const = 0;
    // Uploads the image (the whole of it for a null rectangle) to the card.
    virtual void Download(Rect_t* rect = nullptr, int additionalFlags = 0) = 0;

protected:
    ~ITexture() = default;
};
