// Steam's friends interface: player names and the overlay.
#pragma once

#include "steam/steamtypes.h"

// Bits of PersonaStateChange_t::m_nChangeFlags.
enum EPersonaChange : int
{
    k_EPersonaChangeName = 0x0001,
    k_EPersonaChangeStatus = 0x0002,
};

// Broadcast when something of a player that Steam knows changed.
struct PersonaStateChange_t
{
    enum { k_iCallback = 304 };

    uint64_t m_ulSteamID;
    int m_nChangeFlags;
};

class ISteamFriends
{
public:
    // The player's name ("" when Steam does not know it yet).
    virtual const char* GetPersonaName(CSteamID id) = 0;
    // True when Steam has to fetch the player's data first (PersonaStateChange_t
    // follows); false when it is known already.
    virtual bool RequestUserInformation(CSteamID id, bool requireNameOnly) = 0;
    // Opens the page in the Steam overlay's browser.
    virtual void OpenOverlayWebPage(const char* url, int mode) = 0;

protected:
    ~ISteamFriends() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamFriends* SteamFriends();
