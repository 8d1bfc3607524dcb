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
    virtual void ClearColor3ub(unsigned char r, unsigned char g, unsigned char b) = 0;
    virtual void ClearBuffersObeyStencil(bool clearColour, bool clearDepth) = 0;
    virtual void Viewport(int x, int y, int width, int height) = 0;

    // User clip planes: (normal x, y, z, distance).
    virtual void PushCustomClipPlane(const float* plane) = 0;
    virtual void PopCustomClipPlane() = 0;
    // Answers the state before the call.
    virtual bool EnableClipping(bool enable) = 0;

    virtual void SetStencilEnable(bool enable) = 0;
    virtual void SetStencilFailOperation(int operation) = 0;
    virtual void SetStencilZFailOperation(int operation) = 0;
    virtual void SetStencilPassOperation(int operation) = 0;
    virtual void SetStencilCompareFunction(int function) = 0;
    virtual void SetStencilReferenceValue(int value) = 0;
    virtual void SetStencilTestMask(unsigned int mask) = 0;
    virtual void SetStencilWriteMask(unsigned int mask) = 0;
    virtual void ClearStencilBufferRectangle(int x0, int y0, int x1, int y1, int value) = 0;
    virtual void PerformFullScreenStencilOperation() = 0;

    virtual void CullMode(int mode) = 0;
    virtual void SetScissorRect(int x0, int y0, int x1, int y1, bool enable) = 0;
    virtual void OverrideDepthEnable(bool enable, bool depthWrite) = 0;
    virtual void OverrideAlphaWriteEnable(bool enable, bool alphaWrite) = 0;
    virtual void OverrideColorWriteEnable(bool enable, bool colourWrite) = 0;
    // (override on, blending on, source factor, destination factor,
    // operation); -1 is a value not given.
    virtual void OverrideBlendColor(bool override, bool blend, int source, int destination, int operation) = 0;
    virtual void OverrideBlendAlpha(bool override, bool blend, int source, int destination, int operation) = 0;
    // kind 0 magnification, 1 minification.
    virtual void SetTextureFilterOverride(int kind, int mode) = 0;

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
    virtual int SupportsHDR() const = 0;
    virtual bool GetHDREnabled() const = 0;
    virtual bool SupportsPixelShaders_1_4() const = 0;
    virtual bool SupportsPixelShaders_2_0() const = 0;
    virtual bool SupportsVertexShaders_2_0() const = 0;
    virtual int MaxTextureWidth() const = 0;
    virtual int MaxTextureHeight() const = 0;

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
