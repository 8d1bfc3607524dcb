// The module object: the engine's entry into the menu.
#pragma once

#include <string>

#include "IFoyer.h"
#include "workshop/AddonDownloadNotifications.h"

class CFoyer : public IFoyer
{
public:
    bool Init(CreateInterfaceFn engineFactory, ISharedServices* services, IMenuHost* menuHost,
              EngineGlobals* globals) override;
    void Shutdown() override;
    void SetNetworkStringTableContainer(INetworkStringTableContainer* container) override;
    void Think() override;
    void StartLua() override;
    void GameDetails(const char* a1, const char* a2, const char* a3, int a4, const char* gamemode) override;
    void ForwardLuaError(const LuaErrorReport* report, const AddonRecord* addon) override;
    void FireProblemFromEngine(const char* id, int severity, const char* text) override;
    bool IsServerBlacklisted(const char* a1, const char* a2, const char* a3, const char* a4,
                             const char* a5) override;
    void OnPauseMenuBlockedTooManyTimes() override;

    AddonDownloadNotifications* GetAddonDownloadNotifications() { return &addonDownloadNotifications; }

private:
    // The engine's in-game state seen by the previous frame.
    bool wasInGame = false;
    AddonDownloadNotifications addonDownloadNotifications;
};

extern CFoyer g_Foyer;

// Runs hook.Call(name) in the menu state when the state has a hook table with
// a Call function; otherwise does nothing.
void CallMenuHook(const std::string& name);

// Closes the menu state if there is one, raising the generation.
void CloseMenuLua();

// Raises "GameContentChanged" when the file system's content count moved.
void CheckGameContentChanged();

// Reports the settings files that exist but cannot be written.
void CheckSettingsFilesWritable();
void CheckFileWritable(const char* path, const char* consequence, bool tryFix);
