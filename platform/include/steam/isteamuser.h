// The local Steam user.
#pragma once

#include "steam/steamtypes.h"

class ISteamUser
{
public:
    virtual CSteamID GetSteamID() = 0;
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamUser* SteamUser();
