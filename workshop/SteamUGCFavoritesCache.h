// The local user's Workshop favourites, fetched page by page from Steam.
#pragma once

class SteamUGCFavoritesCache
{
public:
    // Starts fetching unless a fetch is already running.
    void Start();
};

SteamUGCFavoritesCache* GetFavoritesCache();
