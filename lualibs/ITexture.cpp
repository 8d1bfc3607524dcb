// The script class ITexture (type id 25) and the module's error texture. A
// value holds one reference on its texture; __gc drops it and leaves the
// value NULL.
#include <cstdio>

#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "lualibs/MaterialAccess.h"
#include "materialsystem/MaterialSystemUtil.h"
#include "materialsystem/itexture.h"
#include "services/IMediaServices.h"
#include "services/ISharedServices.h"

// Exposes engine textures to scripts as counted handles and keeps one shared error texture for the
// module. PushTexture takes a reference for the new script value, the methods read from the
// texture through TextureSelf, and __gc returns the reference. The error texture is created on
// first request and held until ReleaseErrorTexture, apart from the references owned by script
// values. Pixel reads go through the host's media services.
CLuaClass& LuaITextureClass()
{
    // Classes are built in a fixed order; IMaterial is built just before this one.
    LuaIMaterialClass();
    static CLuaClass s_Class("ITexture", LuaType_Texture);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_ITextureClass = LuaITextureClass();

namespace
{
// Holds the module's own reference. It starts empty, so static initialisation does not need the
// material system.
CTextureReference s_ErrorTexture;

// Raises for a NULL value, so methods can use the result without a test.
ITexture* TextureSelf(ILuaRuntime* lua)
{
    return LuaITextureClass().GetChecked<ITexture>(lua, 1);
}
} // namespace

// The caller gets a borrowed pointer and no reference of its own. Calling this after
// ReleaseErrorTexture would create the texture again and need another release.
ITexture* GetErrorTexture()
{
    if (!s_ErrorTexture.IsValid())
        s_ErrorTexture.Init("error", TEXTURE_GROUP_OTHER, true);
    return s_ErrorTexture.Get();
}

// Must run while the material system is still available, since dropping the reference reaches into
// the texture.
void ReleaseErrorTexture()
{
    s_ErrorTexture.Shutdown();
}

ITexture* GetTextureArg(ILuaRuntime* lua, int position)
{
    return LuaITextureClass().GetAs<ITexture>(lua, position);
}

void PushTexture(ILuaRuntime* lua, ITexture* texture)
{
    // Null becomes nil instead of a NULL ITexture value, so scripts can test the result directly.
    if (!texture)
    {
        lua->PushNil();
        return;
    }
    // As with materials, the reference is taken before anything can run.
    struct Pending
    {
        ITexture* texture;
        // Gives the reference back if the push leaves by an exception; once the pointer is cleared
        // after the push, the script value owns it.
        ~Pending()
        {
            if (texture)
                texture->DecrementReferenceCount();
        }
    } pending{texture};
    texture->IncrementReferenceCount();
    LuaITextureClass().Push(lua, texture);
    pending.texture = nullptr;
}

static int TextureGc(ILuaRuntime* lua)
{
    // Uses the lookup that allows NULL, so a repeated call finds no texture and the reference is
    // dropped once.
    if (ITexture* texture = GetTextureArg(lua, 1))
    {
        texture->DecrementReferenceCount();
        lua->SetTypedUserdataPointer(1, nullptr);
    }
    return 0;
}
LUA_METHOD(ITexture, __gc, TextureGc);

static int TextureToString(ILuaRuntime* lua)
{
    char text[256];
    if (ITexture* texture = GetTextureArg(lua, 1))
        snprintf(text, sizeof(text), "Texture [%s]", texture->GetName());
    else
        snprintf(text, sizeof(text), "Texture [NULL]");
    lua->PushString(text);
    return 1;
}
LUA_METHOD(ITexture, __tostring, TextureToString);

static int TextureGetName(ILuaRuntime* lua)
{
    lua->PushString(TextureSelf(lua)->GetName());
    return 1;
}
LUA_METHOD(ITexture, GetName, TextureGetName);

static int TextureWidth(ILuaRuntime* lua)
{
    lua->PushNumber(TextureSelf(lua)->GetActualWidth());
    return 1;
}
LUA_METHOD(ITexture, Width, TextureWidth);

static int TextureHeight(ILuaRuntime* lua)
{
    lua->PushNumber(TextureSelf(lua)->GetActualHeight());
    return 1;
}
LUA_METHOD(ITexture, Height, TextureHeight);

// The mapping size is the one texture coordinates are based on; it can differ from the actual size
// when the texture is loaded at reduced detail.
static int TextureGetMappingWidth(ILuaRuntime* lua)
{
    lua->PushNumber(TextureSelf(lua)->GetMappingWidth());
    return 1;
}
LUA_METHOD(ITexture, GetMappingWidth, TextureGetMappingWidth);

static int TextureGetMappingHeight(ILuaRuntime* lua)
{
    lua->PushNumber(TextureSelf(lua)->GetMappingHeight());
    return 1;
}
LUA_METHOD(ITexture, GetMappingHeight, TextureGetMappingHeight);

static int TextureGetNumAnimationFrames(ILuaRuntime* lua)
{
    lua->PushNumber(TextureSelf(lua)->GetNumAnimationFrames());
    return 1;
}
LUA_METHOD(ITexture, GetNumAnimationFrames, TextureGetNumAnimationFrames);

static int TextureIsError(ILuaRuntime* lua)
{
    lua->PushBoolean(TextureSelf(lua)->IsError());
    return 1;
}
LUA_METHOD(ITexture, IsError, TextureIsError);

static int TextureIsErrorTexture(ILuaRuntime* lua)
{
    ITexture* texture = TextureSelf(lua);
    // Compares identity with the module's own error texture, creating that on first use, whereas
    // IsError asks the texture itself.
    lua->PushBoolean(texture == GetErrorTexture());
    return 1;
}
LUA_METHOD(ITexture, IsErrorTexture, TextureIsErrorTexture);

static int TextureDownload(ILuaRuntime* lua)
{
    TextureSelf(lua)->Download(nullptr, 0);
    return 0;
}
LUA_METHOD(ITexture, Download, TextureDownload);

static int TextureGetColor(ILuaRuntime* lua)
{
    ITexture* texture = TextureSelf(lua);
    // Both coordinates are checked, y first, even when there are no media services; the result is
    // then colour 0.
    const int y = LuaNumberToInt(lua->CheckNumber(3));
    const int x = LuaNumberToInt(lua->CheckNumber(2));
    uint32_t colour = 0;
    IMediaServices* media = g_pSharedServices ? g_pSharedServices->GetMaterialServices() : nullptr;
    if (media)
        colour = media->ReadTexturePixel(texture, x, y);
    lua->PushColour(colour);
    return 1;
}
LUA_METHOD(ITexture, GetColor, TextureGetColor);
