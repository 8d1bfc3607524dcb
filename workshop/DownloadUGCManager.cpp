/*
 * Downloads Workshop items for scripts, one at a time, and hands the script's callback the
 * resulting path. SteamworksDownloadUGC queues a request; Next starts a DownloadUGC job, which
 * asks Steam for details, reuses an installed or cached copy or downloads, unpacks legacy items on
 * a thread, and ends through Fail or Finish. End reports back to the manager, which starts the
 * next request, and deletes the job. Manager and jobs remember the generation of their Lua state,
 * so a job outliving its state becomes an orphan that never calls a script.
 */
#include "workshop/DownloadUGCManager.h"

#include <algorithm>
#include <cinttypes>
#include <memory>

#include "Vantor/Compression/Compression.h"
#include "Vantor/String/String.h"
#include "filesystem.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "services/ISharedServices.h"
#include "tier0/dbg.h"
#include "tier2/tier2.h"
#include "workshop/LegacyItem.h"
#include "workshop/SteamErrorText.h"

static DownloadUGCManager g_DownloadUGCManager;

DownloadUGCManager* GetDownloadUGCManager()
{
    return &g_DownloadUGCManager;
}

namespace
{
ISteamUGC* UGC()
{
    return g_pSharedServices ? g_pSharedServices->GetSteamUGC() : nullptr;
}

unsigned long long U(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

std::string CachePath(uint64_t id, const char* extension)
{
    return Vantor::String::Format::Print("cache/workshop/%llu%s", U(id), extension);
}
} // namespace

// ---- the script function ----------------------------------------------------------

int SteamworksDownloadUGC(ILuaRuntime* lua)
{
    // Ids come as text because a Lua number cannot hold all 64-bit values. One that reads as 0 is
    // dropped before the callback is even checked.
    const uint64_t id = Vantor::String::ToUInt64(lua->CheckString(1));
    if (id == 0)
        return 0;
    if (lua->TypeAt(2) != LuaType_Function)
        lua->TypeError("function", 2);
    if (!UGC())
    {
        lua->ReportErrorFormatted("Calling steamworks functions too early.\n");
        return 0;
    }
    CLuaObject callback(2, LuaType_Function);
    GetDownloadUGCManager()->Enqueue(id, &callback);
    return 0;
}

// ---- manager ------------------------------------------------------------------------

IAddonDownloadNotification* DownloadUGCManager::Notifier()
{
    if (!g_pFullFileSystem)
        return nullptr;
    IAddonManager* addons = g_pFullFileSystem->GetAddonManager();
    return addons ? addons->GetDownloadNotification() : nullptr;
}

void DownloadUGCManager::Restart(uint32_t newGeneration)
{
    // The references belong to the closed state: nothing to release.
    queue.clear();
    // A running job may still have a Steam result or an extraction thread outstanding, so it is
    // parked until that ends instead of being deleted.
    if (active)
        orphans.push_back(active);
    active = nullptr;
    generation = newGeneration;
}

void DownloadUGCManager::Enqueue(uint64_t id, ILuaObject* callback)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !callback)
        return;
    if (generation != g_LuaGeneration)
        Restart(g_LuaGeneration);

    callback->Push();
    queue.push_back({lua->RegistryRef(), id});

    // The total grows until the queue runs dry, while the queue size is what still waits. A first
    // request reports 1 of 1, then 0 of 1 once started; a second made meanwhile reports 1 of 2.
    ++total;
    if (IAddonDownloadNotification* notifier = Notifier())
        notifier->WorkshopDownloadTotals(int32_t(queue.size()), total);
    Next();
}

void DownloadUGCManager::Next()
{
    // A job that ends inside a pass (a query that cannot be sent) lets the
    // loop below go on instead of starting the next one itself.
    if (m_bInNext)
        return;
    m_bInNext = true;
    // Cleared by a destructor because the pass has several returns. Until then a hook or callback
    // that queues another request only adds to the queue, and this loop or a later call picks it
    // up.
    struct Leave
    {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_bInNext};

    for (int startedAtOnce = 0;;)
    {
        // Requests of a closed state are dropped. The queue is then empty, so the pass falls into
        // the end branch below, and the 0 makes the next Enqueue adopt the running generation.
        if (generation != g_LuaGeneration)
            Restart(0);
        else if (active)
            return;

        IAddonDownloadNotification* notifier = Notifier();
        ILuaRuntime* lua = g_pMenuLua;
        if (queue.empty() || !lua)
        {
            queue.clear();
            if (notifier)
                notifier->WorkshopEnd();
            total = 0;
            return;
        }
        // Limits how many requests may fail at once in one pass; Think resumes the rest.
        if (startedAtOnce >= kMaxStartsPerPass)
            return;

        // The newest request waiting: one made while others wait is served
        // right after the running one.
        const DownloadUGCQueueEntry entry = queue.back();
        queue.pop_back();

        CLuaObject callback;
        // The function stays on the stack until callback has taken it and its registry entry is
        // freed, so it cannot be collected in between.
        lua->PushRegistryRef(entry.ref);
        callback.SetFromStack(-1);
        lua->RegistryUnref(entry.ref);
        lua->Pop(1);

        if (notifier)
            notifier->WorkshopDownloadTotals(int32_t(queue.size()), total);

        // Announced before the query, so that a job failing at once still
        // ends after its announcement.
        if (notifier)
            notifier->WorkshopDownloadFile(entry.id, 0, Vantor::String::Format::UInt64(entry.id).c_str(), 0);
        DownloadUGC* job = new DownloadUGC(this, entry.id, std::move(callback));
        // Set before the query goes out: if that fails, Ended must recognise the job as the active
        // one and clear it, or the loop would stop at its active test.
        active = job;
        if (job->SendDetailsQuery())
            return;
        ++startedAtOnce;
        job->Fail();
    }
}

void DownloadUGCManager::FinishActive()
{
    if (active)
    {
        if (IAddonDownloadNotification* notifier = Notifier())
            notifier->WorkshopDownloadedFile(active->Id());
    }
    // Cleared after the report, which needs the id, and before Next, which starts nothing while a
    // job is active.
    active = nullptr;
    Next();
}

void DownloadUGCManager::Ended(DownloadUGC* job)
{
    if (job == active)
    {
        FinishActive();
        return;
    }
    orphans.erase(std::remove(orphans.begin(), orphans.end(), job), orphans.end());
}

void DownloadUGCManager::Think()
{
    if (!orphans.empty())
    {
        // An orphan that ends leaves the list.
        const std::vector<DownloadUGC*> polled = orphans;
        // The copy keeps the loop valid while End erases entries, and the search makes sure no
        // deleted job is polled.
        for (DownloadUGC* job : polled)
            if (std::find(orphans.begin(), orphans.end(), job) != orphans.end())
                job->PollOrphan();
    }
    if (!active)
    {
        // A pass that stopped at its limit goes on.
        if (!queue.empty() && generation == g_LuaGeneration)
            Next();
        return;
    }
    active->Think();
}

// ---- job ----------------------------------------------------------------------------

DownloadUGC::DownloadUGC(DownloadUGCManager* owner, uint64_t itemId, CLuaObject&& script)
    : generation(g_LuaGeneration), callback(std::move(script)), manager(owner), id(itemId)
{
}

bool DownloadUGC::IsCurrent() const
{
    return generation == g_LuaGeneration;
}

bool DownloadUGC::SendDetailsQuery()
{
    ISteamUGC* ugc = UGC();
    if (!ugc)
        return false;
    query = ugc->CreateDetailsQuery(&id, 1);
    if (query == k_UGCQueryHandleInvalid)
        return false;
    const SteamAPICall_t call = ugc->SendQuery(query);
    // No result will arrive to release the query, so it is done here; the caller turns the false
    // into Fail.
    if (call == k_uAPICallInvalid)
    {
        ReleaseQuery();
        return false;
    }
    detailsResult.Set(call, this, &DownloadUGC::OnItemInfo);
    return true;
}

void DownloadUGC::ReleaseQuery()
{
    if (query == k_UGCQueryHandleInvalid)
        return;
    if (ISteamUGC* ugc = UGC())
        ugc->ReleaseQuery(query);
    query = k_UGCQueryHandleInvalid;
}

void DownloadUGC::End()
{
    // Ended comes first because the manager still reads this job's id, and it may start the next
    // job before returning. The pending Steam results are cancelled before the delete, so none can
    // reach freed memory. Callers of End, Fail or Finish must return without touching the job.
    manager->Ended(this);
    detailsResult.Cancel();
    itemResult.Unregister();
    callback.Release();
    delete this;
}

void DownloadUGC::Fail()
{
    if (IsCurrent() && g_pMenuLua && callback.IsCurrent())
    {
        // Calling with no arguments is how a script learns of the failure.
        callback.Push();
        g_pMenuLua->Call(0, 0);
    }
    End();
}

void DownloadUGC::Finish(std::string path)
{
    if (!IsCurrent() || !g_pMenuLua || !callback.IsCurrent())
    {
        End();
        return;
    }
    Vantor::String::ReplaceAll(path, "\\", "/");
    const std::string content = "steamapps/workshop/content/" + std::to_string(g_StoreAppId);
    const size_t at = path.find(content);
    // 19 is the length of "steamapps/workshop/", so the path is cut to start at content/. With 100
    // as the app id, C:/Steam/steamapps/workshop/content/100/7 becomes content/100/7. A cache path
    // has no such part and stays whole.
    if (at != std::string::npos)
        path = path.substr(at + 19);

    callback.Push();
    g_pMenuLua->PushString(path.c_str(), path.size());
    g_pMenuLua->Call(1, 0);
    End();
}

void DownloadUGC::OnItemInfo(SteamUGCQueryCompleted_t* result, bool ioFailure)
{
    if (!result)
    {
        Warning("steamworks.DownloadUGC: OnResult received null result for %llu\n", U(id));
        ReleaseQuery();
        End();
        return;
    }
    if (!IsCurrent())
    {
        ReleaseQuery();
        End();
        return;
    }
    ISteamUGC* ugc = UGC();
    // A result Steam could not deliver holds nothing to read.
    const int code = ioFailure ? int(k_EResultIOFailure) : !ugc ? int(k_EResultFail) : int(result->m_eResult);
    if (code != k_EResultOK)
    {
        ReleaseQuery();
        Warning("steamworks.DownloadUGC: Failed to get addon info for %llu, %s\n", U(id), SteamErrorText(code).c_str());
        Fail();
        return;
    }

    // The record is large: it stays off the stack.
    auto record = std::make_unique<SteamUGCDetails_t>();
    bool found = false;
    for (uint32_t i = 0; i < result->m_unNumResultsReturned; ++i)
    {
        if (!ugc->GetQueryResult(query, i, record.get()))
        {
            Warning("DownloadUGC: GetQueryUGCResult failed for item %llu\n", U(id));
            continue;
        }
        if (record->m_nPublishedFileId != id)
        {
            Warning("DownloadUGC: OnItemInfo got wrong ID %llu, expected %llu\n", U(record->m_nPublishedFileId), U(id));
            continue;
        }
        found = true;
        break;
    }
    ReleaseQuery();
    if (!found)
    {
        Fail();
        return;
    }

    details = *record;
    // Second announcement of the item: Next could send only the id as title, and now the real
    // title, preview image and size are known.
    if (IAddonDownloadNotification* notifier = DownloadUGCManager::Notifier())
        notifier->WorkshopDownloadFile(id, details.m_hPreviewFile, details.m_rgchTitle, uint64_t(details.m_nFileSize));

    uint32_t state = ugc->GetItemState(id);
    // In Steam's item state 0x4 is installed, 0x8 needs update and 0x2 legacy. Steam may still
    // call a copy current when its install time differs from the update time just fetched; 0x8 is
    // then added by hand to force a download.
    if ((state & 0xC) == 0x4)
    {
        uint64_t size = 0;
        char folder[260] = {};
        uint32_t stamp = 0;
        if (ugc->GetItemInstallInfo(id, &size, folder, sizeof(folder), &stamp) && stamp != details.m_rtimeUpdated)
            state |= 0x8;
    }

    // State 5, subscribed and installed, masks to 4 and finishes here. 7 masks to 6 and tries the
    // unpacked cache; 13 masks to 12 and goes on to the download.
    if ((state & 0xE) == 0x4)
    {
        FinishInstalled();
        return;
    }
    if ((state & 0xE) == 0x6)
    {
        const std::string cache = CachePath(id, ".kva");
        unsigned char bytes[4] = {};
        if (FileHandle_t file = g_pFullFileSystem->Open(cache.c_str(), "rb", "MOD"))
        {
            g_pFullFileSystem->Seek(file, int(LegacyItem::kStampOffset), FILESYSTEM_SEEK_HEAD);
            // A short read is zeroed so that a partial stamp is not compared.
            if (g_pFullFileSystem->Read(bytes, 4, file) != 4)
                std::fill(bytes, bytes + 4, 0);
            g_pFullFileSystem->Close(file);
            // Think wrote this stamp when it unpacked the item; a match means the cache belongs to
            // the current revision.
            if (LegacyItem::DecodeStamp(bytes) == details.m_rtimeUpdated)
            {
                uint64_t size = 0;
                char folder[260] = {};
                uint32_t stamp = 0;
                // Called for its side effect, marking the item as used in Steam. The values are
                // ignored and a failure only warns.
                if (!ugc->GetItemInstallInfo(id, &size, folder, sizeof(folder), &stamp))
                    Warning("steamworks.DownloadUGC: Failed to GetItemInstallInfo for '%s' (%llu) to mark as used\n",
                            cache.c_str(), U(id));
                Finish(cache);
                return;
            }
        }
    }

    // Also reached by an installed legacy item whose unpacked copy is absent or stale: the result
    // of this request leads to the extraction.
    if (!ugc->DownloadItem(id, highPriority != 0))
    {
        Warning("steamworks.DownloadUGC: Failed to initialize download for addon %llu\n", U(id));
        Fail();
        return;
    }
    itemResult.Register(this, &DownloadUGC::OnDownloadItemResult);
}

void DownloadUGC::OnDownloadItemResult(DownloadItemResult_t* result)
{
    if (!IsCurrent())
    {
        End();
        return;
    }
    // Steam sends this callback for any item download, so other items and apps are passed over and
    // the job keeps waiting.
    if (!result || result->m_nPublishedFileId != id || result->m_unAppID != g_StoreAppId)
        return;
    // Handled once: a second result for the item starts nothing.
    itemResult.Unregister();

    ISteamUGC* ugc = UGC();
    if (result->m_eResult != k_EResultOK || !ugc)
    {
        Warning("steamworks.DownloadUGC: Failed to download addon %llu, %s\n", U(id),
                SteamErrorText(ugc ? int(result->m_eResult) : int(k_EResultFail)).c_str());
        Fail();
        return;
    }
    // Legacy items arrive as one packed file and need unpacking; others are used where Steam put
    // them.
    if (ugc->GetItemState(id) & 0x2)
        ExtractLegacyItem();
    else
        FinishInstalled();
}

void DownloadUGC::FinishInstalled()
{
    IAddonManager* addons = g_pFullFileSystem ? g_pFullFileSystem->GetAddonManager() : nullptr;
    const std::string path = addons ? addons->GetItemPath(id, 0) : std::string();
    if (path.empty())
    {
        Warning("steamworks.DownloadUGC: Failed to get SteamUGC file for %llu\n", U(id));
        Fail();
        return;
    }
    Finish(path);
}

void DownloadUGC::ExtractLegacyItem()
{
    ISteamUGC* ugc = UGC();
    uint64_t size = 0;
    char folder[260] = {};
    uint32_t stamp = 0;
    if (!ugc || !ugc->GetItemInstallInfo(id, &size, folder, sizeof(folder), &stamp))
    {
        Warning("steamworks.DownloadUGC: Failed to GetItemInstallInfo for %llu\n", U(id));
        Fail();
        return;
    }
    folder[sizeof(folder) - 1] = '\0';

    std::string data;
    if (!g_pFullFileSystem->ReadFile(folder, "", data))
    {
        Warning("steamworks.DownloadUGC: Failed to read addon file '%s' for %llu\n", folder, U(id));
        Fail();
        return;
    }

    const LegacyItem::Packed packed = LegacyItem::Locate(data.data(), data.size());
    switch (packed.layout)
    {
    case LegacyItem::Layout::Empty:
        Warning("steamworks.DownloadUGC: This should never happen: Addon %s (%llu) is 0 bytes!?\n",
                details.m_rgchTitle, U(id));
        Fail();
        return;
    // Only a warning: the data is still unpacked, with the length Locate found.
    case LegacyItem::Layout::NoTrailer:
        Warning("Addon %s (%llu) was created with a 3rd party tool, which might cause install/load issues.\n",
                details.m_rgchTitle, U(id));
        break;
    case LegacyItem::Layout::Trailer:
        break;
    case LegacyItem::Layout::Truncated:
    case LegacyItem::Layout::TooLarge:
        // Nothing to unpack: the same end as a block that does not decode.
        Warning("steamworks.DownloadUGC: Extraction failed.. Oh oh! (%s)\n", CachePath(id, ".kva").c_str());
        Fail();
        return;
    }

    std::string output = Vantor::String::Format::Print("%s/cache/workshop/%llu.kva",
                                                       g_pSharedServices->GetBaseDirectory(), U(id));
    // The extractor gets a full path under the base directory; Think later opens the same file by
    // its relative one.
    Vantor::String::ReplaceAll(output, "\\", "/");
    // The cache folder may not be there yet.
    g_pFullFileSystem->CreateDirHierarchy("cache/workshop", "MOD");

    extraction = Vantor::Compression::LZMA::ExtractInThread(data.data(), packed.length, output);
    if (!extraction)
    {
        Warning("steamworks.DownloadUGC: Extraction failed.. Oh oh! (%s)\n", CachePath(id, ".kva").c_str());
        Fail();
    }
}

void DownloadUGC::Think()
{
    if (ISteamUGC* ugc = UGC())
    {
        uint64_t downloaded = 0, bytesTotal = 0;
        ugc->GetItemDownloadInfo(id, &downloaded, &bytesTotal);
        if (bytesTotal != 0)
        {
            if (IAddonDownloadNotification* notifier = DownloadUGCManager::Notifier())
                notifier->WorkshopDownloadProgress(id, 0, "", downloaded, bytesTotal);
        }
    }
    // Without an extraction the job is waiting on a Steam result, which arrives through its own
    // handler.
    if (!extraction)
        return;

    if (!extraction->Finished())
    {
        // Percent done.
        const float fraction = std::clamp(extraction->GetProgress(), 0.0f, 1.0f);
        // Cut to whole percent: 0.375 is sent as 37.
        if (IAddonDownloadNotification* notifier = DownloadUGCManager::Notifier())
            notifier->WorkshopExtractProgress(id, 0, "", int64_t(fraction * 100.0f));
        return;
    }

    std::string path = CachePath(id, ".kva");
    const bool succeeded = extraction->Success();
    extraction->Destroy();
    extraction = nullptr;
    if (!succeeded)
    {
        Warning("steamworks.DownloadUGC: Extraction failed.. Oh oh! (%s)\n", path.c_str());
        Fail();
        return;
    }

    // -1 means the byte could not be read; the file then gets neither stamp nor rename.
    int kind = -1;
    if (FileHandle_t file = g_pFullFileSystem->Open(path.c_str(), "rb+", nullptr))
    {
        unsigned char byte = 0;
        g_pFullFileSystem->Seek(file, int(LegacyItem::kKindOffset), FILESYSTEM_SEEK_HEAD);
        if (g_pFullFileSystem->Read(&byte, 1, file) == 1)
            kind = byte;
        // The stamp overwrites four bytes in place, so only formats accepted here are touched.
        // OnItemInfo compares it on a later request.
        if (kind >= 0 && LegacyItem::IsAddonArchive(static_cast<unsigned char>(kind)))
        {
            unsigned char stamp[4];
            LegacyItem::EncodeStamp(details.m_rtimeUpdated, stamp);
            g_pFullFileSystem->Seek(file, int(LegacyItem::kStampOffset), FILESYSTEM_SEEK_HEAD);
            g_pFullFileSystem->Write(stamp, 4, file);
        }
        g_pFullFileSystem->Close(file);
    }
    else
    {
        Warning("steamworks.DownloadUGC: This should not happen - failed to write timestamp to '%s'!\n", path.c_str());
    }

    if (const char* extension = kind >= 0 ? LegacyItem::RenamedExtension(static_cast<unsigned char>(kind)) : nullptr)
    {
        const std::string renamed = CachePath(id, extension);
        if (!g_pFullFileSystem->RenameFile(path.c_str(), renamed.c_str(), nullptr))
        {
            Warning("steamworks.DownloadUGC: Failed to rename '%s' to '%s'!\n", path.c_str(), renamed.c_str());
            Fail();
            return;
        }
        path = renamed;
    }
    Finish(path);
}

void DownloadUGC::PollOrphan()
{
    // Waits for the thread to finish before destroying the extraction. Orphans without one end in
    // OnItemInfo or OnDownloadItemResult, once a result arrives.
    if (!extraction || !extraction->Finished())
        return;
    extraction->Destroy();
    extraction = nullptr;
    // A job of a closed state: it ends without calling into scripts.
    End();
}
