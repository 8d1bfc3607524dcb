#include "workshop/SteamUGCFavoritesCache.h"

static SteamUGCFavoritesCache g_FavoritesCache;

SteamUGCFavoritesCache* GetFavoritesCache()
{
    return &g_FavoritesCache;
}

void SteamUGCFavoritesCache::Start()
{
}
