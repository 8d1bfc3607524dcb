// A texture held by name for as long as its owner wants it.
#pragma once

#include "materialsystem/imaterialsystem.h"
#include "materialsystem/itexture.h"
#include "tier2/tier2.h"

// Holds one reference on a texture. Shutdown drops it; the destructor does
// not, because a holder with static lifetime outlives the material system.
class CTextureReference
{
public:
    CTextureReference() = default;
    CTextureReference(const CTextureReference&) = delete;
    CTextureReference& operator=(const CTextureReference&) = delete;

    // Finds the texture and takes a reference; false without a material system.
    bool Init(const char* name, const char* group, bool complain = true)
    {
        Shutdown();
        if (!g_pMaterialSystem)
            return false;
        m_pTexture = g_pMaterialSystem->FindTexture(name, group, complain);
        if (m_pTexture)
            m_pTexture->IncrementReferenceCount();
        return m_pTexture != nullptr;
    }
    void Shutdown()
    {
        if (m_pTexture)
            m_pTexture->DecrementReferenceCount();
        m_pTexture = nullptr;
    }
    bool IsValid() const { return m_pTexture != nullptr; }
    ITexture* Get() const { return m_pTexture; }
    operator ITexture*() const { return m_pTexture; }

private:
    ITexture* m_pTexture = nullptr;
};
