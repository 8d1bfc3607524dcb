// The process-wide cache of the user's favourite servers: which addresses are
// on Steam's favourites list, asked again at most every 10 seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "steam/steamtypes.h"

class ISteamMatchMaking;

class ServerFavorites
{
public:
    // Connection port in the high half, IPv4 address (host order) in the low.
    static uint64_t Key(uint32_t ipHostOrder, uint16_t port) { return (uint64_t(port) << 32) | ipHostOrder; }

    // Rebuilds the map from Steam unless it was rebuilt less than 10 seconds
    // before now and is not empty. Entries of app 0 or storeApp that carry the
    // favourite flag are marked true.
    void Refresh(ISteamMatchMaking* matchmaking, AppId_t storeApp, double now);
    // The stored flag; an address not in the map is added as false.
    bool IsFavorite(uint64_t key);
    // Empties the map so that the next Refresh asks Steam.
    void Clear() { m_Favorites.clear(); }

    size_t Size() const { return m_Favorites.size(); }

private:
    std::map<uint64_t, bool> m_Favorites;
    double m_LastRebuild = 0.0;
};

extern ServerFavorites g_ServerFavorites;
