// IMaterial and ITexture values for other libraries and the module's error
// texture.
#pragma once

#include "lua/ILuaRuntime.h"

class IMaterial;
class ITexture;

// The material at position, or null for a collected one; any other value
// RAISES the type error naming "IMaterial".
IMaterial* GetMaterialArg(ILuaRuntime* lua, int position);
// A new IMaterial value for the material; the caller has taken the
// reference that the value will own.
void PushMaterial(ILuaRuntime* lua, IMaterial* material);
// Takes a reference on the material, then pushes it; the reference is
// dropped again when the push raises.
void PushReferencedMaterial(ILuaRuntime* lua, IMaterial* material);
// As GetMaterialArg, for "ITexture".
ITexture* GetTextureArg(ILuaRuntime* lua, int position);
// Takes a reference on the texture and pushes a new ITexture value owning
// it (nil for null).
void PushTexture(ILuaRuntime* lua, ITexture* texture);

// The texture "error" of the group "Other textures", looked up on first use
// and held until ReleaseErrorTexture (module shutdown, before the material
// system goes); null without a material system.
ITexture* GetErrorTexture();
void ReleaseErrorTexture();
