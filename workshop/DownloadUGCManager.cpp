#include "workshop/DownloadUGCManager.h"

static DownloadUGCManager g_DownloadUGCManager;

DownloadUGCManager* GetDownloadUGCManager()
{
    return &g_DownloadUGCManager;
}

void DownloadUGCManager::Think()
{
}
