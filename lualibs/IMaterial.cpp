// The script class IMaterial (type id 21) and the material loaders Material,
// AddonMaterial and DynamicMaterial. A value holds one reference on its
// material; __gc drops it and leaves the value NULL.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "lualibs/MaterialAccess.h"
#include "lualibs/MaterialPathRule.h"
#include "lualibs/Vector.h"
#include "materialsystem/imaterial.h"
#include "materialsystem/imaterialsystem.h"
#include "materialsystem/itexture.h"
#include "services/IMediaServices.h"
#include "services/ISharedServices.h"
#include "tier0/platform.h"
#include "tier2/tier2.h"

// Gives scripts a counted handle on engine materials. Three loader globals pass a path through the
// path rule, ask the host's media services for the material and push it with
// PushReferencedMaterial, so the script value owns the reference that __gc later drops. The
// parameter methods resolve the material from argument 1 first and the parameter named by argument
// 2 second, and return no results when the parameter is missing. Colour and size come from the
// material's $basetexture. The global service pointers may be null, so they are tested before they
// are used.
CLuaClass& LuaIMaterialClass()
{
    // Classes are built in a fixed order; File is built just before this one.
    LuaFileClass();
    // A function-local static is built on the first call, so code in another file may ask for the
    // class during static initialisation, whatever order the files are initialised in.
    static CLuaClass s_Class("IMaterial", LuaType_Material);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_IMaterialClass = LuaIMaterialClass();

// The lookup for callers that accept a NULL value: __gc and __tostring use it and test the result,
// while the other methods go through MaterialSelf, which raises instead.
IMaterial* GetMaterialArg(ILuaRuntime* lua, int position)
{
    return LuaIMaterialClass().GetAs<IMaterial>(lua, position);
}

// Takes no reference of its own. The caller must already hold one for the new value, because that
// value's __gc will drop one; pushing a borrowed material here would leave the count one short
// after collection.
void PushMaterial(ILuaRuntime* lua, IMaterial* material)
{
    LuaIMaterialClass().Push(lua, material);
}

// Wraps a borrowed material in a script value that owns its own reference. The material must not
// be null, since it is dereferenced at once; the loaders return before this call when they found
// none.
void PushReferencedMaterial(ILuaRuntime* lua, IMaterial* material)
{
    // The reference comes first, so nothing that runs during the push (a
    // finaliser of another value of the same material) can free it.
    struct Pending
    {
        IMaterial* material;
        // Runs on both ways out. If the push leaves by an exception, the reference taken below is
        // given back, so a count of 3 goes to 4 and returns to 3; after a completed push the
        // pointer is null and the count stays 4.
        ~Pending()
        {
            if (material)
                material->DecrementReferenceCount();
        }
    } pending{material};
    material->IncrementReferenceCount();
    PushMaterial(lua, material);
    // From here the script value owns the reference, so the guard must let go; otherwise the value
    // would point at a material it no longer keeps alive.
    pending.material = nullptr;
}

namespace
{
// Null when the shared services are absent or offer no media services. Callers differ in their
// answer: Material falls back to the engine's material system, AddonMaterial, DynamicMaterial and
// SetDynamicImage report an error, and the colour readers give colour 0.
IMediaServices* MediaServices()
{
    return g_pSharedServices ? g_pSharedServices->GetMaterialServices() : nullptr;
}

// Shaders of world and model surfaces, which the menu may not hand out.
bool IsRefusedShader(const char* shader)
{
    static const char* const kRefused[] = {"vertexlitgeneric", "lightmappedgeneric", "worldvertextransition"};
    // The comparison ignores case, so "VertexLitGeneric" is refused as well. A null shader name is
    // compared as an empty text, which matches no entry, and therefore counts as not refused.
    for (const char* refused : kRefused)
        if (strcasecmp(shader ? shader : "", refused) == 0)
            return true;
    return false;
}

// Argument 1 of a method: RAISES "Tried to use a NULL IMaterial!".
IMaterial* MaterialSelf(ILuaRuntime* lua)
{
    return LuaIMaterialClass().GetChecked<IMaterial>(lua, 1);
}

// The parameter named at position 2 (not complaining), or null when the
// material has none of that name.
IMaterialVar* ParameterArg(ILuaRuntime* lua, IMaterial* material)
{
    const char* name = lua->CheckString(2);
    bool found = false;
    IMaterialVar* var = material->FindVar(name, &found, false);
    return var && found ? var : nullptr;
}

// The parameter's texture; where texture parameters may hold other values,
// such a parameter stands for the error texture.
ITexture* TextureOrErrorTexture(IMaterialVar* var)
{
    // When texture variables are used directly, the value is read whatever type the variable
    // reports. Otherwise the type is tested first, so a parameter holding a number, for instance,
    // gives the error texture and GetTextureValue is not called on it.
    if (g_pMaterialSystem && g_pMaterialSystem->UsesTextureVarsDirectly())
        return var->GetTextureValue();
    if (var->GetType() == MATERIAL_VAR_TYPE_TEXTURE)
        return var->GetTextureValue();
    return GetErrorTexture();
}

// Null when the material has no $basetexture; the colour and size methods then return no results,
// which a script sees as nil.
ITexture* BaseTexture(IMaterial* material)
{
    bool found = false;
    IMaterialVar* var = material->FindVar("$basetexture", &found, false);
    return var && found ? TextureOrErrorTexture(var) : nullptr;
}
} // namespace

// ---- loaders ------------------------------------------------------------------------------

static int GlobalMaterial(ILuaRuntime* lua)
{
    const char* given = lua->CheckString(1);
    if (!*given)
        return 0;
    // A refused path does not end the call: the lookup goes on with an empty name in its place.
    // Only an empty argument returns early.
    const char* name = IsMaterialPathAllowed(given) ? given : "";
    const char* parameters = lua->OptString(2, "");
    // The clock starts after the arguments are checked and stops after the push, so the reported
    // time covers the lookup, the loading and the creation of the script value.
    const uint64_t start = Plat_CycleCount();
    IMaterial* material = nullptr;
    if (IMediaServices* media = MediaServices())
        material = media->LoadMaterial(name, parameters, 1, 0, 0);
    // The second source, reached when the media services are absent or gave no material. The final
    // false keeps the engine from complaining about a missing material. The parameters text is not
    // passed on this way.
    if (!material)
    {
        if (!g_pMaterialSystem)
        {
            lua->ReportErrorFormatted("Material: the engine's material system is not available\n");
            return 0;
        }
        material = g_pMaterialSystem->FindMaterial(name, "Lua Materials", false);
    }
    if (!material)
        return 0;
    // Loading comes before the shader test, so the name tested is that of the loaded material. No
    // reference has been taken yet, so a refusal can simply return.
    material->EnsureLoaded();
    if (IsRefusedShader(material->GetShaderName()))
        return 0;
    PushReferencedMaterial(lua, material);
    // Cycles times milliseconds per cycle, divided by 1000, gives seconds. At 0.000001 ms per
    // cycle, 2,000,000 cycles are 2 ms, pushed as 0.002. The time is the second result, after the
    // material.
    const int64_t elapsed = int64_t(Plat_CycleCount() - start);
    lua->PushNumber(double(elapsed) * g_ClockSpeedMillisecondsMultiplier / 1000.0);
    return 2;
}
LUA_GLOBAL_FUNCTION(Material, GlobalMaterial);

static int GlobalAddonMaterial(ILuaRuntime* lua)
{
    // The path is taken relative to the parent folder, so "cache/a" becomes "../cache/a". The rule
    // is applied to the joined path, not to the bare argument, and a refused path is emptied while
    // the call continues.
    std::string path = std::string("../") + lua->CheckString(1);
    if (!IsMaterialPathAllowed(path.c_str()))
        path.clear();
    IMediaServices* media = MediaServices();
    if (!media)
    {
        lua->ReportErrorFormatted("AddonMaterial: the host's media services are not available\n");
        return 0;
    }
    IMaterial* material = media->LoadMaterial(path.c_str(), "010101", 1, 1, 0);
    if (!material)
        return 0;
    // The refresh is done before the push, so the script does not receive the material until it
    // has been refreshed.
    material->Refresh();
    PushReferencedMaterial(lua, material);
    return 1;
}
LUA_GLOBAL_FUNCTION(AddonMaterial, GlobalAddonMaterial);

static int GlobalDynamicMaterial(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    // A name that leaves the content folders counts as no name.
    if (!*name || !IsMaterialPathAllowed(name))
        return 0;
    const char* parameters = lua->OptString(2, "");
    IMediaServices* media = MediaServices();
    if (!media)
    {
        lua->ReportErrorFormatted("DynamicMaterial: the host's media services are not available\n");
        return 0;
    }
    IMaterial* material = media->LoadMaterial(name, parameters, 1, 0, 1);
    if (!material)
        return 0;
    PushReferencedMaterial(lua, material);
    return 1;
}
LUA_GLOBAL_FUNCTION(DynamicMaterial, GlobalDynamicMaterial);

// ---- methods --------------------------------------------------------------------------------

static int MaterialGc(ILuaRuntime* lua)
{
    // A NULL value is skipped, so a script may call __gc itself and the collector's later call
    // does nothing. Clearing the pointer is what prevents a second decrement for the same value.
    if (IMaterial* material = GetMaterialArg(lua, 1))
    {
        material->DecrementReferenceCount();
        lua->SetTypedUserdataPointer(1, nullptr);
    }
    return 0;
}
LUA_METHOD(IMaterial, __gc, MaterialGc);

static int MaterialToString(ILuaRuntime* lua)
{
    // snprintf cuts the text to 255 characters plus the terminator. The fixed part takes 11, so a
    // name longer than 244 characters loses its end and the closing bracket.
    char text[256];
    if (IMaterial* material = GetMaterialArg(lua, 1))
        snprintf(text, sizeof(text), "Material [%s]", material->GetName());
    else
        snprintf(text, sizeof(text), "Material [NULL]");
    lua->PushString(text);
    return 1;
}
LUA_METHOD(IMaterial, __tostring, MaterialToString);

static int MaterialGetName(ILuaRuntime* lua)
{
    lua->PushString(MaterialSelf(lua)->GetName());
    return 1;
}
LUA_METHOD(IMaterial, GetName, MaterialGetName);

static int MaterialIsError(ILuaRuntime* lua)
{
    lua->PushBoolean(MaterialSelf(lua)->IsErrorMaterial());
    return 1;
}
LUA_METHOD(IMaterial, IsError, MaterialIsError);

static int MaterialGetShader(ILuaRuntime* lua)
{
    IMaterial* material = MaterialSelf(lua);
    // The shader name is read only after the variables are loaded, so a material that has not been
    // used yet is brought in first.
    material->EnsureVarsLoaded();
    lua->PushString(material->GetShaderName());
    return 1;
}
LUA_METHOD(IMaterial, GetShader, MaterialGetShader);

// Kept for scripts that call it; shaders are not changed from the menu.
static int MaterialSetShader(ILuaRuntime*)
{
    return 0;
}
LUA_METHOD(IMaterial, SetShader, MaterialSetShader);

static int MaterialGetInt(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    lua->PushNumber(var->GetIntValue());
    return 1;
}
LUA_METHOD(IMaterial, GetInt, MaterialGetInt);

static int MaterialSetInt(ILuaRuntime* lua)
{
    IMaterial* material = MaterialSelf(lua);
    IMaterialVar* var = ParameterArg(lua, material);
    if (!var)
        return 0;
    const int value = LuaNumberToInt(lua->CheckNumber(3));
    // An unchanged value returns early and spares the recompute. The parameter is looked up before
    // argument 3 is checked, so for an unknown parameter the value argument is never examined.
    if (value == var->GetIntValue())
        return 0;
    var->SetIntValue(value);
    material->Recompute();
    return 0;
}
LUA_METHOD(IMaterial, SetInt, MaterialSetInt);

static int MaterialGetFloat(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    lua->PushNumber(var->GetFloatValue());
    return 1;
}
LUA_METHOD(IMaterial, GetFloat, MaterialGetFloat);

static int MaterialSetFloat(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    var->SetFloatValue(LuaNumberToFloat(lua->CheckNumber(3)));
    return 0;
}
LUA_METHOD(IMaterial, SetFloat, MaterialSetFloat);

static int MaterialGetString(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    // "<UNDEFINED>" and its kind are no values.
    const char* text = var->GetStringValue();
    // The test looks at the first character only, so any text that begins with "<" is withheld,
    // not just the undefined marker. The script then gets no result.
    if (!text || text[0] == '<')
        return 0;
    lua->PushString(text);
    return 1;
}
LUA_METHOD(IMaterial, GetString, MaterialGetString);

static int MaterialSetString(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    // A text parameter may name a texture that the next recompute loads.
    const char* value = lua->CheckString(3);
    // A refused value leaves the parameter as it was and returns silently, with no error for the
    // script.
    if (!IsMaterialPathAllowed(value))
        return 0;
    var->SetStringValue(value);
    return 0;
}
LUA_METHOD(IMaterial, SetString, MaterialSetString);

static int MaterialSetUndefined(ILuaRuntime* lua)
{
    if (IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua)))
        var->SetUndefined();
    return 0;
}
LUA_METHOD(IMaterial, SetUndefined, MaterialSetUndefined);

static int MaterialGetVector(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    // Zeros are set beforehand, so a component that the read does not fill comes out as 0.
    float v[3] = {0.0f, 0.0f, 0.0f};
    var->GetVecValue(v, 3);
    PushVector(lua, v);
    return 1;
}
LUA_METHOD(IMaterial, GetVector, MaterialGetVector);

static int MaterialGetVectorLinear(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
    var->GetLinearVecValue(v, 3);
    PushVector(lua, v);
    return 1;
}
LUA_METHOD(IMaterial, GetVectorLinear, MaterialGetVectorLinear);

static int MaterialSetVector(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    const float* v = GetVectorArg(lua, 3);
    var->SetVecValue(v[0], v[1], v[2]);
    return 0;
}
LUA_METHOD(IMaterial, SetVector, MaterialSetVector);

static int MaterialGetVector4D(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    var->GetVecValue(v, 4);
    // Returns four separate numbers rather than a vector value, in the same order in which
    // SetVector4D takes them.
    for (float component : v)
        lua->PushNumber(component);
    return 4;
}
LUA_METHOD(IMaterial, GetVector4D, MaterialGetVector4D);

static int MaterialSetVector4D(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    float v[4];
    // The components are arguments 3 to 6. All four are converted before the parameter is written,
    // so an argument error part way leaves the old value whole.
    for (int i = 0; i < 4; ++i)
        v[i] = LuaNumberToFloat(lua->CheckNumber(3 + i));
    var->SetVecValue(v[0], v[1], v[2], v[3]);
    return 0;
}
LUA_METHOD(IMaterial, SetVector4D, MaterialSetVector4D);

static int MaterialGetTexture(ILuaRuntime* lua)
{
    IMaterialVar* var = ParameterArg(lua, MaterialSelf(lua));
    if (!var)
        return 0;
    ITexture* texture = var->GetTextureValue();
    // An error texture is reported as no result, so scripts can test for nil. The raw texture
    // value is read here, without the error-texture substitution used for $basetexture.
    if (!texture || texture->IsError())
        return 0;
    PushTexture(lua, texture);
    return 1;
}
LUA_METHOD(IMaterial, GetTexture, MaterialGetTexture);

static int MaterialSetTexture(ILuaRuntime* lua)
{
    IMaterial* material = MaterialSelf(lua);
    IMaterialVar* var = ParameterArg(lua, material);
    if (!var)
        return 0;
    ITexture* texture = nullptr;
    // Argument 3 is either a texture name, which must pass the path rule and is looked up in the
    // engine, or an ITexture value. A NULL ITexture value ends below without changing the
    // parameter.
    if (lua->TypeAt(3) == LuaType_String)
    {
        const char* name = lua->ToString(3);
        if (!IsMaterialPathAllowed(name))
            return 0;
        if (!g_pMaterialSystem)
        {
            lua->ReportErrorFormatted("IMaterial:SetTexture: the engine's material system is not available\n");
            return 0;
        }
        texture = g_pMaterialSystem->FindTexture(name, "", true);
    }
    else
        texture = GetTextureArg(lua, 3);
    // Setting the texture already in place is skipped, sparing a recompute. Where the variable is
    // not of texture type and stands for the error texture, passing the error texture likewise
    // changes nothing.
    if (!texture || texture == TextureOrErrorTexture(var))
        return 0;
    var->SetTextureValue(texture);
    material->Recompute();
    return 0;
}
LUA_METHOD(IMaterial, SetTexture, MaterialSetTexture);

static int MaterialGetColor(ILuaRuntime* lua)
{
    ITexture* texture = BaseTexture(MaterialSelf(lua));
    if (!texture)
        return 0;
    uint32_t colour = 0;
    if (IMediaServices* media = MediaServices())
    {
        // The y argument is checked before x, so when both are wrong the error names y. Without
        // media services neither is looked at and colour 0 is pushed.
        const int y = LuaNumberToInt(lua->CheckNumber(3));
        const int x = LuaNumberToInt(lua->CheckNumber(2));
        colour = media->ReadTexturePixel(texture, x, y);
    }
    lua->PushColour(colour);
    return 1;
}
LUA_METHOD(IMaterial, GetColor, MaterialGetColor);

static int MaterialGetColor4Part(ILuaRuntime* lua)
{
    ITexture* texture = BaseTexture(MaterialSelf(lua));
    if (!texture)
        return 0;
    uint32_t colour = 0;
    if (IMediaServices* media = MediaServices())
    {
        const int y = LuaNumberToInt(lua->CheckNumber(3));
        const int x = LuaNumberToInt(lua->CheckNumber(2));
        colour = media->ReadTexturePixel(texture, x, y);
    }
    // Splits the packed colour into bytes, lowest first: 0x80402010 gives 16, 32, 64, 128.
    for (int shift = 0; shift < 32; shift += 8)
        lua->PushNumber((colour >> shift) & 0xFF);
    return 4;
}
LUA_METHOD(IMaterial, GetColor4Part, MaterialGetColor4Part);

static int MaterialWidth(ILuaRuntime* lua)
{
    ITexture* texture = BaseTexture(MaterialSelf(lua));
    if (!texture)
        return 0;
    lua->PushNumber(texture->GetActualWidth());
    return 1;
}
LUA_METHOD(IMaterial, Width, MaterialWidth);

static int MaterialHeight(ILuaRuntime* lua)
{
    ITexture* texture = BaseTexture(MaterialSelf(lua));
    if (!texture)
        return 0;
    lua->PushNumber(texture->GetActualHeight());
    return 1;
}
LUA_METHOD(IMaterial, Height, MaterialHeight);

static int MaterialRecompute(ILuaRuntime* lua)
{
    MaterialSelf(lua)->Recompute();
    return 0;
}
LUA_METHOD(IMaterial, Recompute, MaterialRecompute);

static int MaterialSetDynamicImage(ILuaRuntime* lua)
{
    IMaterial* material = MaterialSelf(lua);
    const char* image = lua->CheckString(2);
    bool found = false;
    IMaterialVar* var = material->FindVar("$basetexture", &found, true);
    // The image replaces the content of the existing base texture, so a material without one is
    // left alone.
    ITexture* texture = var ? var->GetTextureValue() : nullptr;
    if (!texture)
        return 0;
    IMediaServices* media = MediaServices();
    if (!media)
    {
        lua->ReportErrorFormatted("IMaterial:SetDynamicImage: the host's media services are not available\n");
        return 0;
    }
    // The new image must be set before the download, which is what sends the texture's content to
    // the device; the null rectangle means the whole texture.
    media->SetDynamicImage(texture, image);
    texture->Download(nullptr, 0);
    return 0;
}
LUA_METHOD(IMaterial, SetDynamicImage, MaterialSetDynamicImage);
