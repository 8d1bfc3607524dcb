// The receiver of the addon manager's Workshop reports; each report becomes a
// script hook of the menu state.
#pragma once

#include <cstdint>

#include "filesystem.h"

// Receives Workshop reports through the file system's IAddonDownloadNotification interface, so
// callers such as DownloadUGCManager need only the base pointer. The class has no fields: a report
// is turned into a menu hook during the call and nothing is kept between calls. Ids and sizes
// arrive as 64-bit integers and are converted for Lua in the methods.
class AddonDownloadNotifications : public IAddonDownloadNotification
{
public:
    void WorkshopStart() override;
    void WorkshopDownloadFile(uint64_t id, uint64_t imageId, const char* title, uint64_t size) override;
    void WorkshopDownloadedFile(uint64_t id) override;
    void WorkshopEnd() override;
    void WorkshopDownloadProgress(uint64_t id, uint64_t imageId, const char* title, uint64_t downloaded,
                                  uint64_t total) override;
    void WorkshopExtractProgress(uint64_t id, uint64_t imageId, const char* title, int64_t value) override;
    void WorkshopDownloadTotals(int32_t remaining, int32_t total) override;
    void WorkshopSubscriptionsProgress(int32_t done, int32_t total) override;
    void WorkshopSubscriptionsMessage(const char* message) override;
    void WorkshopSubscriptionsChanged() override;
    void OnNotifyAddonConflict(uint64_t firstId, uint64_t secondId, const char* file) override;
};
