// Scripted Steam utils and user stats of libsteam_api.so: every answer comes
// from fields that tests set, every call is written to the shared call log
// ("utils.", "userstats."). Module code never uses this.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "steam/steam_api.h"

namespace StandIn
{
namespace Steam
{
class S_CLASS_API ScriptedUtils final : public ISteamUtils
{
public:
    // Back to the defaults below; images are forgotten.
    void Reset();

    AppId_t GetAppID() override;
    bool IsOverlayEnabled() override;
    uint32_t GetSecondsSinceAppActive() override;
    uint32_t GetSecondsSinceComputerActive() override;
    uint32_t GetServerRealTime() override;
    const char* GetIPCountry() override;
    uint8_t GetBatteryPower() override;
    bool GetImageSize(int image, uint32_t* width, uint32_t* height) override;
    bool GetImageRGBA(int image, uint8_t* dest, int destBytes) override;

    // The app id the stand-in answers by default (the module's store app id).
    static constexpr AppId_t kDefaultAppId = 3100460;

    struct Image
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> rgba;   // width * height * 4 bytes
    };

    AppId_t appId = kDefaultAppId;
    bool overlayEnabled = true;
    uint32_t secondsSinceAppActive = 12;
    uint32_t secondsSinceComputerActive = 3600;
    uint32_t serverRealTime = 1700000000;
    std::string ipCountry = "DE";
    bool ipCountryNull = false;   // GetIPCountry answers null
    uint8_t batteryPower = 255;
    std::map<int, Image> images;
};

class S_CLASS_API ScriptedUserStats final : public ISteamUserStats
{
public:
    void Reset();

    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override;
    int GetAchievementIcon(const char* name) override;

    // Display attributes by API name, then key. An achievement that is not
    // here answers null; a key missing from a known achievement answers "".
    // Keys listed in nullKeys answer null even for a known achievement.
    std::map<std::string, std::map<std::string, std::string>> attributes;
    std::map<std::string, std::vector<std::string>> nullKeys;
    // Icon handles by API name (0 when missing).
    std::map<std::string, int> icons;
};

// The objects behind SteamUtils() and SteamUserStats() by default.
S_CLASS_API ScriptedUtils& ScriptedSteamUtils();
S_CLASS_API ScriptedUserStats& ScriptedSteamUserStats();
// What the Steamworks accessors answer (null makes one missing).
S_CLASS_API void SetSteamUtils(ISteamUtils* utils);
S_CLASS_API void SetSteamUserStats(ISteamUserStats* stats);
} // namespace Steam
} // namespace StandIn
