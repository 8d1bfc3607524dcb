// Materials of the engine's material system and their named parameters.
#pragma once

class ITexture;

// The type of a material parameter's current value (the engine's codes).
enum MaterialVarType_t
{
    MATERIAL_VAR_TYPE_FLOAT = 0,
    MATERIAL_VAR_TYPE_STRING = 1,
    MATERIAL_VAR_TYPE_VECTOR = 2,
    MATERIAL_VAR_TYPE_TEXTURE = 3,
    MATERIAL_VAR_TYPE_INT = 4,
    MATERIAL_VAR_TYPE_FOURCC = 5,
    MATERIAL_VAR_TYPE_UNDEFINED = 6,
    MATERIAL_VAR_TYPE_MATRIX = 7,
    MATERIAL_VAR_TYPE_MATERIAL = 8,
};

// One named parameter of a material ("$basetexture", "$alpha", ...).
class IMaterialVar
{
public:
    virtual const char* GetName() const = 0;
    virtual MaterialVarType_t GetType() const = 0;
    virtual int GetIntValue() const = 0;
    virtual void SetIntValue(int value) = 0;
    virtual float GetFloatValue() const = 0;
    virtual void SetFloatValue(float value) = 0;
    // Null when the parameter has no text form.
    virtual const char* GetStringValue() const = 0;
    virtual void SetStringValue(const char* value) = 0;
    virtual void SetUndefined() = 0;
    // Copies count components (missing ones as 0) into out.
    virtual void GetVecValue(float* out, int count) const = 0;
    // The same, converted from gamma to linear space.
    virtual void GetLinearVecValue(float* out, int count) const = 0;
    virtual void SetVecValue(float x, float y, float z) = 0;
    virtual void SetVecValue(float x, float y, float z, float w) = 0;
    // The parameter's texture, or null; the parameter keeps its reference.
    virtual ITexture* GetTextureValue() = 0;
    // The parameter takes a reference on the new texture and drops the old one.
    virtual void SetTextureValue(ITexture* texture) = 0;

protected:
    ~IMaterialVar() = default;
};

// A material. Whoever keeps a pointer to one beyond the call that produced it
// holds a reference (IncrementReferenceCount) and drops it when done.
class IMaterial
{
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetTextureGroupName() const = 0;
    virtual const char* GetShaderName() const = 0;
    // The stand-in for a name the material system does not know.
    virtual bool IsErrorMaterial() const = 0;
    virtual void IncrementReferenceCount() = 0;
    virtual void DecrementReferenceCount() = 0;
    virtual int GetReferenceCount() const = 0;
    // Loads the material's shader and textures now (they load on first use).
    virtual void EnsureLoaded() = 0;
    // Reads the material's parameters now.
    virtual void EnsureVarsLoaded() = 0;
    // The parameter of that name, or null; found reports whether the material
    // has it. complain prints a warning for a missing one.
    virtual IMaterialVar* FindVar(const char* name, bool* found, bool complain = true) = 0;
    // Applies changed parameters to the shader.
    virtual void Recompute() = 0;
    // Reloads the material from its file.
    virtual void Refresh() = 0;
    // Size of the material's base texture as it maps onto the screen.
    virtual int GetMappingWidth() = 0;
    virtual int GetMappingHeight() = 0;

protected:
    ~IMaterial() = default;
};
