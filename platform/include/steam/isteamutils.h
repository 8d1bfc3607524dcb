// Steam's utilities: the running app, the overlay, the client's clocks and
// country, battery power, and the images Steam holds (achievement icons).
#pragma once

#include "steam/steamtypes.h"

#define STEAMUTILS_INTERFACE_VERSION "SteamUtils010"

class ISteamUtils
{
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
    // Seconds since the application or the computer was last active.
    virtual uint32_t GetSecondsSinceAppActive() = 0;
    virtual uint32_t GetSecondsSinceComputerActive() = 0;
    // Steam's server time, seconds of Unix time.
    virtual uint32_t GetServerRealTime() = 0;
    // Two-letter country code of the client's address ("US").
    virtual const char* GetIPCountry() = 0;
    // Battery charge in percent; 255 when the computer runs on mains power.
    virtual uint8_t GetBatteryPower() = 0;
    // The size of an image Steam holds; false for an unknown image.
    virtual bool GetImageSize(int image, uint32_t* width, uint32_t* height) = 0;
    // Copies an image as RGBA (width * height * 4 bytes); false when it
    // does not fit or the image is unknown.
    virtual bool GetImageRGBA(int image, uint8_t* dest, int destBytes) = 0;

protected:
    ~ISteamUtils() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamUtils* SteamUtils();
