// The stand-in material system's objects: materials with a shader name, an
// error flag and typed parameters; textures with sizes, pixels and an error
// flag. Reference counts are kept and never free anything: every object lives
// as long as its material system, so a count that goes wrong shows in a test
// instead of crashing it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "materialsystem/imaterial.h"
#include "materialsystem/itexture.h"

namespace StandIn
{
class Texture final : public ITexture
{
public:
    Texture(std::string textureName, int wide, int tall, bool isError = false);

    const char* GetName() const override { return name.c_str(); }
    int GetActualWidth() const override { return actualWide; }
    int GetActualHeight() const override { return actualTall; }
    int GetMappingWidth() const override { return mappingWide; }
    int GetMappingHeight() const override { return mappingTall; }
    int GetNumAnimationFrames() const override { return frames; }
    bool IsError() const override { return error; }
    void IncrementReferenceCount() override { ++references; }
    void DecrementReferenceCount() override { --references; }
    int GetReferenceCount() const override { return references; }
    void Download(Rect_t* rect, int additionalFlags) override;

    // The pixel at (x, y), packed with red in the lowest byte; 0 outside.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t colour);

    std::string name;
    int actualWide, actualTall;
    int mappingWide, mappingTall;
    int frames = 1;
    bool error;
    int references = 0;
    int downloads = 0;
    std::vector<uint32_t> pixels;   // actualWide x actualTall, row by row
    std::string image;              // the last dynamic image text
};

class MaterialVar final : public IMaterialVar
{
public:
    explicit MaterialVar(std::string varName) : name(std::move(varName)) {}

    const char* GetName() const override { return name.c_str(); }
    MaterialVarType_t GetType() const override { return type; }
    int GetIntValue() const override;
    void SetIntValue(int value) override;
    float GetFloatValue() const override;
    void SetFloatValue(float value) override;
    // Texts of every type: numbers formatted, a vector as "[x y z]", a
    // texture by its name, "<UNDEFINED>" for no value; null for the others.
    const char* GetStringValue() const override;
    void SetStringValue(const char* value) override;
    void SetUndefined() override;
    void GetVecValue(float* out, int count) const override;
    void GetLinearVecValue(float* out, int count) const override;
    void SetVecValue(float x, float y, float z) override;
    void SetVecValue(float x, float y, float z, float w) override;
    // The texture of a texture parameter, null for the other types.
    ITexture* GetTextureValue() override;
    void SetTextureValue(ITexture* texture) override;

    std::string name;
    MaterialVarType_t type = MATERIAL_VAR_TYPE_UNDEFINED;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    float vec[4] = {0, 0, 0, 0};
    int vecSize = 0;
    ITexture* texture = nullptr;    // holds a reference
    int sets = 0;                   // Set... calls

private:
    void DropTexture();
    mutable std::string m_Shown;
};

class Material final : public IMaterial
{
public:
    Material(std::string materialName, std::string shaderName, bool isError = false);

    const char* GetName() const override { return name.c_str(); }
    const char* GetTextureGroupName() const override { return group.c_str(); }
    const char* GetShaderName() const override { return shader.c_str(); }
    bool IsErrorMaterial() const override { return error; }
    void IncrementReferenceCount() override { ++references; }
    void DecrementReferenceCount() override { --references; }
    int GetReferenceCount() const override { return references; }
    void EnsureLoaded() override { ++loads; }
    void EnsureVarsLoaded() override { ++varLoads; }
    // Names are compared without regard to case. A missing name answers a
    // placeholder parameter with found false, as the engine does.
    IMaterialVar* FindVar(const char* name, bool* found, bool complain) override;
    void Recompute() override;
    void Refresh() override;
    int GetMappingWidth() override;
    int GetMappingHeight() override;

    // The parameter of that name, added (undefined) when missing.
    MaterialVar& Var(const std::string& varName);
    MaterialVar* FindVarRecord(const std::string& varName);

    std::string name;
    std::string group;
    std::string shader;
    bool error;
    int references = 0;
    int loads = 0;
    int varLoads = 0;
    int recomputes = 0;
    int refreshes = 0;

private:
    std::map<std::string, std::unique_ptr<MaterialVar>> m_Vars;  // lower case
    MaterialVar m_Missing{"<missing>"};
};
} // namespace StandIn
