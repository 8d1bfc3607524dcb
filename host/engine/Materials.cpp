// The stand-in material system's materials, parameters and textures.
#include "standin/Materials.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "standin/Engine.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
namespace
{
// Names as the material system compares them: lower case, "/" for "\".
std::string Key(const char* name)
{
    // Gives the key under which materials, textures and parameters are stored and looked up:
    // "VGUI\White" and "vgui/white" are the same entry. A null name becomes "".
    std::string key = name ? name : "";
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : key)
        c = c == '\\' ? '/' : char(tolower(static_cast<unsigned char>(c)));
    return key;
}

const char* Show(const char* text)
{
    return text ? text : "null";
}
} // namespace

// ---- textures -------------------------------------------------------------------------------

Texture::Texture(std::string textureName, int wide, int tall, bool isError)
    : name(std::move(textureName)), actualWide(wide), actualTall(tall), mappingWide(wide), mappingTall(tall),
      error(isError), pixels(size_t(wide > 0 && tall > 0 ? wide * tall : 0), 0u)
{
}

// Only counts and logs; the pixels stay in memory as they are.
void Texture::Download(Rect_t* rect, int additionalFlags)
{
    ++downloads;
    LogCallf("texture.Download(%s,%s,%d)", name.c_str(), rect ? "rect" : "null", additionalFlags);
}

// Pixels lie row by row from the top left: in a texture 4 wide, (1,2) is index 9. Anything outside
// gives 0, which a pixel inside may also hold.
uint32_t Texture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= actualWide || y >= actualTall)
        return 0;
    return pixels[size_t(y) * size_t(actualWide) + size_t(x)];
}

// Points outside the texture are ignored, so drawing may run over the edge.
void Texture::SetPixel(int x, int y, uint32_t colour)
{
    if (x >= 0 && y >= 0 && x < actualWide && y < actualTall)
        pixels[size_t(y) * size_t(actualWide) + size_t(x)] = colour;
}

// ---- parameters -----------------------------------------------------------------------------

int MaterialVar::GetIntValue() const
{
    // The type set last decides which field is read. A float loses its fraction towards zero, so
    // -1.7 gives -1. Text is not parsed: a parameter holding the string "5" gives 0.
    switch (type)
    {
    case MATERIAL_VAR_TYPE_INT: return intValue;
    case MATERIAL_VAR_TYPE_FLOAT: return int(floatValue);
    case MATERIAL_VAR_TYPE_VECTOR: return int(vec[0]);
    default: return 0;
    }
}

void MaterialVar::SetIntValue(int value)
{
    // The parameter may have held a texture, whose reference has to be given back before the type
    // changes.
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_INT;
    intValue = value;
    floatValue = float(value);
    LogCallf("materialvar.SetIntValue(%s,%d)", name.c_str(), value);
}

float MaterialVar::GetFloatValue() const
{
    switch (type)
    {
    case MATERIAL_VAR_TYPE_INT: return float(intValue);
    case MATERIAL_VAR_TYPE_FLOAT: return floatValue;
    case MATERIAL_VAR_TYPE_VECTOR: return vec[0];
    default: return 0.0f;
    }
}

void MaterialVar::SetFloatValue(float value)
{
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_FLOAT;
    floatValue = value;
    intValue = int(value);
    LogCallf("materialvar.SetFloatValue(%s,%g)", name.c_str(), double(value));
}

// Numbers and vectors are formatted into m_Shown, so that pointer is good only until the next such
// call on the same parameter. A vector shows three parts, as in "[1 0.5 0]", even if four were
// set.
const char* MaterialVar::GetStringValue() const
{
    char buffer[128];
    switch (type)
    {
    case MATERIAL_VAR_TYPE_STRING: return text.c_str();
    case MATERIAL_VAR_TYPE_INT: snprintf(buffer, sizeof(buffer), "%d", intValue); break;
    case MATERIAL_VAR_TYPE_FLOAT: snprintf(buffer, sizeof(buffer), "%g", double(floatValue)); break;
    case MATERIAL_VAR_TYPE_VECTOR:
        snprintf(buffer, sizeof(buffer), "[%g %g %g]", double(vec[0]), double(vec[1]), double(vec[2]));
        break;
    case MATERIAL_VAR_TYPE_TEXTURE: return texture ? texture->GetName() : "<NULL>";
    case MATERIAL_VAR_TYPE_UNDEFINED: return "<UNDEFINED>";
    default: return nullptr;
    }
    // buffer ends with this call, so its text has to be copied into a member before a pointer to
    // it can be returned.
    m_Shown = buffer;
    return m_Shown.c_str();
}

void MaterialVar::SetStringValue(const char* value)
{
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_STRING;
    text = value ? value : "";
    LogCallf("materialvar.SetStringValue(%s,%s)", name.c_str(), Show(value));
}

// The old numbers and text stay in their fields, but the getters go by type and no longer show
// them.
void MaterialVar::SetUndefined()
{
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_UNDEFINED;
    LogCallf("materialvar.SetUndefined(%s)", name.c_str());
}

// A single number fills all the places asked for: 2 with count 3 gives 2, 2, 2. Places after the
// fourth of a vector, and those of other types, are set to 0. A null out is ignored.
void MaterialVar::GetVecValue(float* out, int count) const
{
    for (int i = 0; out && i < count; ++i)
    {
        if (type == MATERIAL_VAR_TYPE_VECTOR)
            out[i] = i < 4 ? vec[i] : 0.0f;
        else if (type == MATERIAL_VAR_TYPE_INT || type == MATERIAL_VAR_TYPE_FLOAT)
            out[i] = GetFloatValue();
        else
            out[i] = 0.0f;
    }
}

// Raises each part to the power 2.2, so 0.5 becomes about 0.218. A fourth part is treated the same
// way.
void MaterialVar::GetLinearVecValue(float* out, int count) const
{
    GetVecValue(out, count);
    for (int i = 0; out && i < count; ++i)
        out[i] = std::pow(out[i], 2.2f);
}

void MaterialVar::SetVecValue(float x, float y, float z)
{
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_VECTOR;
    // The fourth part is cleared so that a value left by an earlier four-part set does not show up
    // in GetVecValue.
    vec[0] = x, vec[1] = y, vec[2] = z, vec[3] = 0.0f;
    vecSize = 3;
    LogCallf("materialvar.SetVecValue(%s,%g,%g,%g)", name.c_str(), double(x), double(y), double(z));
}

void MaterialVar::SetVecValue(float x, float y, float z, float w)
{
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_VECTOR;
    vec[0] = x, vec[1] = y, vec[2] = z, vec[3] = w;
    vecSize = 4;
    LogCallf("materialvar.SetVecValue(%s,%g,%g,%g,%g)", name.c_str(), double(x), double(y), double(z), double(w));
}

ITexture* MaterialVar::GetTextureValue()
{
    return type == MATERIAL_VAR_TYPE_TEXTURE ? texture : nullptr;
}

void MaterialVar::SetTextureValue(ITexture* value)
{
    // The new reference is taken before the old one is dropped. When the same texture is set
    // again, its count therefore does not dip in between.
    if (value)
        value->IncrementReferenceCount();
    DropTexture();
    ++sets;
    type = MATERIAL_VAR_TYPE_TEXTURE;
    texture = value;
    LogCallf("materialvar.SetTextureValue(%s,%s)", name.c_str(), value ? value->GetName() : "null");
}

// Gives back the reference that SetTextureValue or the MaterialSystem constructor took. The type
// is left for the caller to set.
void MaterialVar::DropTexture()
{
    if (texture)
        texture->DecrementReferenceCount();
    texture = nullptr;
}

// ---- materials ------------------------------------------------------------------------------

Material::Material(std::string materialName, std::string shaderName, bool isError)
    : name(std::move(materialName)), shader(std::move(shaderName)), error(isError)
{
}

IMaterialVar* Material::FindVar(const char* varName, bool* found, bool)
{
    MaterialVar* var = FindVarRecord(varName ? varName : "");
    if (found)
        *found = var != nullptr;
    return var ? var : &m_Missing;
}

void Material::Recompute()
{
    ++recomputes;
    LogCallf("material.Recompute(%s)", name.c_str());
}

void Material::Refresh()
{
    ++refreshes;
    LogCallf("material.Refresh(%s)", name.c_str());
}

// A material has no size of its own; it takes that of its $basetexture. Without one, or when that
// parameter holds no texture, the result is 0.
int Material::GetMappingWidth()
{
    MaterialVar* base = FindVarRecord("$basetexture");
    ITexture* texture = base ? base->GetTextureValue() : nullptr;
    return texture ? texture->GetMappingWidth() : 0;
}

int Material::GetMappingHeight()
{
    MaterialVar* base = FindVarRecord("$basetexture");
    ITexture* texture = base ? base->GetTextureValue() : nullptr;
    return texture ? texture->GetMappingHeight() : 0;
}

// Creates the parameter on first use. Each is held by its own pointer, so the reference stays good
// as more are added. It keeps the spelling of the first call, while lookups ignore case.
MaterialVar& Material::Var(const std::string& varName)
{
    std::unique_ptr<MaterialVar>& var = m_Vars[Key(varName.c_str())];
    if (!var)
        var = std::make_unique<MaterialVar>(varName);
    return *var;
}

// Unlike Var, this does not create what it does not find.
MaterialVar* Material::FindVarRecord(const std::string& varName)
{
    auto it = m_Vars.find(Key(varName.c_str()));
    return it == m_Vars.end() ? nullptr : it->second.get();
}

// ---- the material system --------------------------------------------------------------------

MaterialSystem::MaterialSystem()
{
    // What the menu's own drawing finds in any game.
    Texture& white = AddTexture("vgui/white", 4, 4);
    for (uint32_t& pixel : white.pixels)
        pixel = 0xFFFFFFFFu;
    // Bound without logging: the engine is being built.
    for (auto [var, texture] : {std::pair<MaterialVar*, Texture*>{&AddMaterial("vgui/white").Var("$basetexture"), &white},
                                {&errorMaterial.Var("$basetexture"), &errorTexture}})
    {
        // These lines do the work of SetTextureValue without its log line and without counting a
        // set. The reference has to be taken by hand, because DropTexture will give one back
        // later.
        var->type = MATERIAL_VAR_TYPE_TEXTURE;
        var->texture = texture;
        texture->IncrementReferenceCount();
    }
}

// An unknown or null name gives the error material, so the result is not null. The group and the
// complain flag are only logged.
IMaterial* MaterialSystem::FindMaterial(const char* name, const char* textureGroup, bool complain)
{
    LogCallf("material.FindMaterial(%s,%s,%d)", Show(name), Show(textureGroup), complain);
    Material* material = KnownMaterial(name ? name : "");
    return material ? static_cast<IMaterial*>(material) : &errorMaterial;
}

ITexture* MaterialSystem::FindTexture(const char* name, const char* textureGroup, bool complain)
{
    LogCallf("material.FindTexture(%s,%s,%d)", Show(name), Show(textureGroup), complain);
    Texture* texture = KnownTexture(name ? name : "");
    return texture ? static_cast<ITexture*>(texture) : &errorTexture;
}

// Adding a known name keeps the object and its parameters and changes only the shader, so pointers
// handed out earlier stay good.
Material& MaterialSystem::AddMaterial(const std::string& name, const std::string& shader)
{
    std::unique_ptr<Material>& material = m_Materials[Key(name.c_str())];
    if (!material)
        material = std::make_unique<Material>(name, shader);
    material->shader = shader;
    return *material;
}

Texture& MaterialSystem::AddTexture(const std::string& name, int wide, int tall)
{
    // The name "error" is reserved for the built-in error texture, and the size asked for is then
    // ignored.
    if (Key(name.c_str()) == "error")
        return errorTexture;
    std::unique_ptr<Texture>& texture = m_Textures[Key(name.c_str())];
    if (!texture)
        texture = std::make_unique<Texture>(name, wide, tall);
    else
    {
        // A known texture is resized in place and all its pixels go back to 0, so those who hold a
        // pointer to it see the new size.
        texture->actualWide = texture->mappingWide = wide;
        texture->actualTall = texture->mappingTall = tall;
        texture->pixels.assign(size_t(wide > 0 && tall > 0 ? wide * tall : 0), 0u);
    }
    return *texture;
}

Material* MaterialSystem::KnownMaterial(const std::string& name)
{
    auto it = m_Materials.find(Key(name.c_str()));
    return it == m_Materials.end() ? nullptr : it->second.get();
}

// Gives null for an unknown name, where FindTexture would give the error texture.
Texture* MaterialSystem::KnownTexture(const std::string& name)
{
    if (Key(name.c_str()) == "error")
        return &errorTexture;
    auto it = m_Textures.find(Key(name.c_str()));
    return it == m_Textures.end() ? nullptr : it->second.get();
}

// Returns a known material unchanged. Otherwise it makes one with a 64 by 64 texture of the same
// name; a texture already known by that name is resized and cleared by AddTexture.
Material& MaterialSystem::DynamicMaterial(const std::string& name)
{
    if (Material* existing = KnownMaterial(name))
        return *existing;
    Material& material = AddMaterial(name, "UnlitGeneric");
    material.Var("$basetexture").SetTextureValue(&AddTexture(name, 64, 64));
    return material;
}
} // namespace StandIn
