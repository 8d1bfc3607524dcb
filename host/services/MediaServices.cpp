// The stand-in media services.
#include "standin/MediaServices.h"

#include "standin/Engine.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
// Serves material, texture and video writer requests from the attached material system and preset
// fields, logging each call. A null texture reads as pixel 0 and ignores a new image.
IMaterial* MediaServices::LoadMaterial(const char* name, const char* parameters, int flag1, int flag2, int flag3)
{
    ++loads;
    LogCallf("media.LoadMaterial(%s,%s,%d,%d,%d)", name ? name : "null", parameters ? parameters : "null", flag1,
             flag2, flag3);
    // The hook runs before the refusal test, so a hook that sets refuseLoads already affects this
    // load, which has been counted by then.
    if (duringLoad)
        duringLoad();
    if (refuseLoads || !m_pMaterials || !name || !*name)
        return nullptr;
    if (flag3)
        return &m_pMaterials->DynamicMaterial(name);
    return m_pMaterials->KnownMaterial(name);
}

uint32_t MediaServices::ReadTexturePixel(ITexture* texture, int x, int y)
{
    LogCallf("media.ReadTexturePixel(%s,%d,%d)", texture ? texture->GetName() : "null", x, y);
    // Every texture the module can hold is one of the material system's.
    return texture ? static_cast<Texture*>(texture)->Pixel(x, y) : 0;
}

void MediaServices::SetDynamicImage(ITexture* texture, const char* image)
{
    LogCallf("media.SetDynamicImage(%s,%s)", texture ? texture->GetName() : "null", image ? image : "null");
    // A null image is stored as empty text, which replaces any earlier image.
    if (texture)
        static_cast<Texture*>(texture)->image = image ? image : "";
}

IVideoWriter* MediaServices::CreateVideoWriter()
{
    LogCall("media.CreateVideoWriter()");
    return videoWriter;
}
} // namespace StandIn
