// The stand-in media services: materials come from the engine's material
// system, texture pixels and dynamic images from its textures. Every call is
// logged ("media.<Method>(...)"); a test can refuse loads, run code inside a
// load (to move the tick counter) and hand out a video writer.
#pragma once

#include <functional>
#include <string>

#include "services/IMediaServices.h"

namespace StandIn
{
class MaterialSystem;

class MediaServices final : public IMediaServices
{
public:
    // Loads: with flag3 set a dynamic material of that name (made on first
    // use), otherwise a material the material system already knows, else null.
    IMaterial* LoadMaterial(const char* name, const char* parameters, int flag1, int flag2, int flag3) override;
    uint32_t ReadTexturePixel(ITexture* texture, int x, int y) override;
    void SetDynamicImage(ITexture* texture, const char* image) override;
    IVideoWriter* CreateVideoWriter() override;

    void Attach(MaterialSystem* materials) { m_pMaterials = materials; }

    bool refuseLoads = false;
    std::function<void()> duringLoad;
    IVideoWriter* videoWriter = nullptr;
    int loads = 0;

private:
    MaterialSystem* m_pMaterials = nullptr;
};
} // namespace StandIn
