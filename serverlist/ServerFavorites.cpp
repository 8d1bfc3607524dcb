// The favourite servers cache.
#include "serverlist/ServerFavorites.h"

#include "steam/isteammatchmaking.h"

// Keeps Steam's favourites as a map from address key to flag: Refresh fills it, then IsFavorite
// reads it.
ServerFavorites g_ServerFavorites;

void ServerFavorites::Refresh(ISteamMatchMaking* matchmaking, AppId_t storeApp, double now)
{
    if (now - m_LastRebuild < 10.0 && !m_Favorites.empty())
        return;
    m_LastRebuild = now;
    m_Favorites.clear();
    if (!matchmaking)
        return;
    const int count = matchmaking->GetFavoriteGameCount();
    for (int i = 0; i < count; ++i)
    {
        AppId_t app = 0;
        uint32_t ip = 0;
        uint16_t port = 0;
        uint32_t flags = 0;
        matchmaking->GetFavoriteGame(i, &app, &ip, &port, nullptr, &flags, nullptr);
        if ((app == 0 || app == storeApp) && (flags & k_unFavoriteFlagFavorite))
            m_Favorites[Key(ip, port)] = true;
    }
}

bool ServerFavorites::IsFavorite(uint64_t key)
{
    // emplace keeps a flag already stored and adds false for a new key. The added entry also makes
    // the map non-empty, so Refresh's 10 second limit holds.
    return m_Favorites.emplace(key, false).first->second;
}
