// The steamworks functions implemented outside Steamworks.cpp, which
// registers the whole library in its order.
#pragma once

#include <cstdint>

#include "lua/ILuaRuntime.h"

int SteamworksPublish(ILuaRuntime* lua);
int SteamworksFileInfo(ILuaRuntime* lua);
int SteamworksVoteInfo(ILuaRuntime* lua);
int SteamworksFileUserInfo(ILuaRuntime* lua);
int SteamworksDownload(ILuaRuntime* lua);
int SteamworksGetList(ILuaRuntime* lua);

// Unpacked bytes steamworks.Download writes at most for one file.
constexpr uint64_t kSteamworksDownloadUnpackLimit = 64ull * 1024 * 1024;
