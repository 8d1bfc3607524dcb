#include "workshop/AddonDownloadNotifications.h"

void AddonDownloadNotifications::WorkshopStart() {}
void AddonDownloadNotifications::WorkshopDownloadFile(uint64_t, uint64_t, const char*, uint64_t) {}
void AddonDownloadNotifications::WorkshopDownloadedFile(uint64_t) {}
void AddonDownloadNotifications::WorkshopEnd() {}
void AddonDownloadNotifications::WorkshopDownloadProgress(uint64_t, uint64_t, const char*, uint64_t, uint64_t) {}
void AddonDownloadNotifications::WorkshopExtractProgress(uint64_t, uint64_t, const char*, int64_t) {}
void AddonDownloadNotifications::WorkshopDownloadTotals(int32_t, int32_t) {}
void AddonDownloadNotifications::WorkshopSubscriptionsProgress(int32_t, int32_t) {}
void AddonDownloadNotifications::WorkshopSubscriptionsMessage(const char*) {}
void AddonDownloadNotifications::WorkshopSubscriptionsChanged() {}
void AddonDownloadNotifications::OnNotifyAddonConflict(uint64_t, uint64_t, const char*) {}
