// The local user's Workshop favourites, fetched from Steam 50 ids a page.
// A fetch replaces the list when it completes; until then (and after a
// failed fetch) the previous list answers.
#pragma once

#include <cstdint>
#include <vector>

#include "steam/steam_api.h"

class SteamUGCFavoritesCache
{
public:
    SteamUGCFavoritesCache() = default;
    SteamUGCFavoritesCache(const SteamUGCFavoritesCache&) = delete;
    SteamUGCFavoritesCache& operator=(const SteamUGCFavoritesCache&) = delete;

    // Starts fetching with the host's Steam interfaces, unless a fetch is
    // already running.
    void Start();
    // The same with the given interfaces (they must outlive the fetch).
    void Start(ISteamUGC* ugc, ISteamUser* user, AppId_t app);

    bool Contains(uint64_t id) const;
    // Adds the id at the end, or removes every copy of it.
    void Set(uint64_t id, bool add);

    bool IsRunning() const { return running; }
    const std::vector<uint64_t>& Ids() const { return ids; }
    uint32_t PageOffset() const { return pageOffset; }

private:
    void RequestPage();
    void OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool ioFailure);
    // Ends the fetch; a complete one replaces the list.
    void Stop(bool complete);

    CCallResult<SteamUGCFavoritesCache, SteamUGCQueryCompleted_t> callResult;
    std::vector<uint64_t> ids;
    // The ids of the fetch that is running.
    std::vector<uint64_t> fetched;
    uint32_t pageOffset = 0;
    bool running = false;
    ISteamUGC* m_pUGC = nullptr;
    ISteamUser* m_pUser = nullptr;
    AppId_t m_App = 0;
    UGCQueryHandle_t m_Query = k_UGCQueryHandleInvalid;
};

SteamUGCFavoritesCache* GetFavoritesCache();
