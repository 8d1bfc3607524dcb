// The engine's achievement manager (VEngineClient::GetAchievementManager):
// the game's achievements by index, and the panels told when Steam has
// fetched an achievement icon.
#pragma once

#include "vgui/VGUI.h"

// One achievement of the game.
class IAchievement
{
public:
    // The API name that Steam knows the achievement by.
    virtual const char* GetName() = 0;
    // Progress needed, and progress made (1 for a plain achievement).
    virtual int GetGoal() = 0;
    virtual int GetCount() = 0;
    virtual bool IsAchieved() = 0;

protected:
    ~IAchievement() = default;
};

class IAchievementManager
{
public:
    virtual int GetAchievementCount() = 0;
    // Null for an index that holds no achievement.
    virtual IAchievement* GetAchievementByIndex(int index) = 0;
    // The panel receives the message "NotifyAchIconDownloaded" (integer "icon",
    // string "achievement") whenever an icon arrives, until it is removed.
    virtual void AddIconListener(vgui::VPANEL panel) = 0;
    virtual void RemoveIconListener(vgui::VPANEL panel) = 0;

protected:
    ~IAchievementManager() = default;
};
