// The engine's material system, "VMaterialSystem080", and its render context.
#pragma once

#define MATERIAL_SYSTEM_INTERFACE_VERSION "VMaterialSystem080"
#define MATERIALSYSTEM_HARDWARECONFIG_INTERFACE_VERSION "MaterialSystemHardwareConfig012"

// The immediate render context; reference counted (GetRenderContext adds one).
class IRenderContext
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void ClearBuffers(bool clearColour, bool clearDepth, bool clearStencil = false) = 0;
    virtual void ClearColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a) = 0;

protected:
    ~IRenderContext() = default;
};

class IMaterial;
class ITexture;

// Texture groups of the material system.
#define TEXTURE_GROUP_OTHER "Other textures"

class IMaterialSystem
{
public:
    // Drops every cached material (product variant with a flag word).
    virtual void UncacheAllMaterials(int flags) = 0;
    // The render context with one reference added for the caller.
    virtual IRenderContext* GetRenderContext() = 0;
    // The material of that name (loaded on demand), or the error material
    // when there is none; never null. No reference is added for the caller.
    virtual IMaterial* FindMaterial(const char* name, const char* textureGroup, bool complain = true) = 0;
    // The texture of that name, or the error texture when there is none;
    // never null. No reference is added for the caller.
    virtual ITexture* FindTexture(const char* name, const char* textureGroup, bool complain = true) = 0;
    // Whether texture parameters always hold textures (otherwise a parameter
    // meant for a texture may still hold another type of value).
    virtual bool UsesTextureVarsDirectly() = 0;

protected:
    ~IMaterialSystem() = default;
};

using VMaterialSystem = IMaterialSystem;

class IMaterialSystemHardwareConfig
{
public:
    virtual int GetDXSupportLevel() const = 0;

protected:
    ~IMaterialSystemHardwareConfig() = default;
};

// Holds one reference on the render context for a scope.
class CMatRenderContextPtr
{
public:
    explicit CMatRenderContextPtr(IMaterialSystem* materials) : m_pContext(materials ? materials->GetRenderContext() : nullptr) {}
    ~CMatRenderContextPtr()
    {
        if (m_pContext)
            m_pContext->Release();
    }
    CMatRenderContextPtr(const CMatRenderContextPtr&) = delete;
    CMatRenderContextPtr& operator=(const CMatRenderContextPtr&) = delete;

    IRenderContext* operator->() const { return m_pContext; }
    IRenderContext* Get() const { return m_pContext; }
    explicit operator bool() const { return m_pContext != nullptr; }

private:
    IRenderContext* m_pContext;
};
