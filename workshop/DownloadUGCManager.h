// The queue of Workshop item downloads requested by the menu scripts
// (steamworks.DownloadUGC). One job runs at a time: it asks Steam for the
// item's details, answers an installed item with its folder and a current
// cached legacy archive with its cache file, and otherwise has Steam download
// the item, unpacking a legacy item into "cache/workshop/" on a thread. Every
// step is announced to the addon download notifier, so scripts see the
// Workshop hooks; the script's callback gets the path, or nothing on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lua/ILuaRuntime.h"
#include "lua/LuaObject.h"
#include "steam/steam_api.h"

namespace Vantor
{
namespace Compression
{
class Job;
}
} // namespace Vantor

class IAddonDownloadNotification;
class DownloadUGCManager;

struct DownloadUGCQueueEntry
{
    int32_t ref;   // registry reference of the script callback
    uint64_t id;
};

// One download; frees itself when it ends.
class DownloadUGC
{
public:
    DownloadUGC(DownloadUGCManager* manager, uint64_t id, CLuaObject&& callback);
    DownloadUGC(const DownloadUGC&) = delete;
    DownloadUGC& operator=(const DownloadUGC&) = delete;

    // Creates and sends the details query; false when either fails.
    bool SendDetailsQuery();
    void OnItemInfo(SteamUGCQueryCompleted_t* result, bool ioFailure);
    void OnDownloadItemResult(DownloadItemResult_t* result);
    void ExtractLegacyItem();
    void FinishInstalled();
    void Finish(std::string path);
    void Fail();
    // The frame's poll: download progress, then the extraction.
    void Think();
    // An orphaned job's poll: ends it once its extraction has finished.
    void PollOrphan();

    uint64_t Id() const { return id; }
    bool IsCurrent() const;
    bool IsExtracting() const { return extraction != nullptr; }

private:
    ~DownloadUGC() = default;
    // The ending sequence: the manager's step, the Steam registrations, the
    // callback, the object.
    void End();
    void ReleaseQuery();

    uint32_t generation;
    uint8_t highPriority = 1;
    CLuaObject callback;
    SteamUGCDetails_t details{};
    DownloadUGCManager* manager;
    Vantor::Compression::Job* extraction = nullptr;
    CCallback<DownloadUGC, DownloadItemResult_t> itemResult{nullptr, nullptr};
    CCallResult<DownloadUGC, SteamUGCQueryCompleted_t> detailsResult;
    uint64_t id;
    UGCQueryHandle_t query = k_UGCQueryHandleInvalid;
};

class DownloadUGCManager
{
public:
    // Queues a request (the callback is taken by reference) and starts it
    // when nothing runs.
    void Enqueue(uint64_t id, ILuaObject* callback);
    // Starts queued requests until one waits for Steam (or the queue is empty).
    void Next();
    // The active job has ended: announce it and start the next.
    void FinishActive();
    // Polled once per frame: progress, extraction results, completion.
    void Think();

    // A job's ending step: FinishActive when it is the active job; an older
    // job (from before a restart) only leaves the orphan list.
    void Ended(DownloadUGC* job);
    // The notifier registered with the addon manager (null when none).
    static IAddonDownloadNotification* Notifier();

    std::vector<DownloadUGCQueueEntry> queue;
    DownloadUGC* active = nullptr;
    uint32_t generation = 0;
    int32_t total = 0;
    // Jobs of an earlier menu state that were running when the queue
    // restarted; Think still polls their extraction until they end.
    std::vector<DownloadUGC*> orphans;

    // Most jobs one pass starts that fail at once; Think goes on from there.
    static constexpr int kMaxStartsPerPass = 1000;

private:
    // Forgets the queue of a closed state and orphans its running job.
    void Restart(uint32_t newGeneration);

    bool m_bInNext = false;
};

DownloadUGCManager* GetDownloadUGCManager();

// steamworks.DownloadUGC(id, callback)
int SteamworksDownloadUGC(ILuaRuntime* lua);
