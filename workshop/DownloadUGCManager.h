// The queue of Workshop item downloads requested by the menu scripts.
#pragma once

class DownloadUGCManager
{
public:
    // Polled once per frame: progress, extraction results, completion.
    void Think();
};

DownloadUGCManager* GetDownloadUGCManager();
