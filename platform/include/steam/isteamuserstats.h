// Steam's statistics and achievements of the local user.
#pragma once

#include "steam/steamtypes.h"

#define STEAMUSERSTATS_INTERFACE_VERSION "STEAMUSERSTATS_INTERFACE_VERSION012"

class ISteamUserStats
{
public:
    // A display attribute of an achievement by API name: "name", "desc" or
    // "hidden"; null for an unknown achievement, "" for an unknown key.
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;
    // The image handle of an achievement's icon (ISteamUtils::GetImageRGBA);
    // 0 while Steam has no icon yet.
    virtual int GetAchievementIcon(const char* name) = 0;

protected:
    ~ISteamUserStats() = default;
};

// The Steamworks context accessor.
S_API ISteamUserStats* SteamUserStats();
