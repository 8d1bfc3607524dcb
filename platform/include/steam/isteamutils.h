// Steam's utilities: the running app and the overlay.
#pragma once

#include "steam/steamtypes.h"

class ISteamUtils
{
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamUtils* SteamUtils();
