// The menu's root panels: the menu base panel, the overlay popup that drives
// the frame loop, and the loading-screen panel.
#pragma once

// Destroys and builds again the menu base panel and the overlay panel.
void CreateMenuPanels();
void DestroyMenuPanels();
// Builds the loading-screen panel around the panel the scripts offer.
void CreateLoadingPanel();
void DestroyLoadingPanel();

namespace vgui
{
class Panel;
}

// The menu base panel, default parent of script panels; warns "Trying to
// create VGUI too early!" and gives null when it does not exist.
vgui::Panel* GetMenuBasePanel();
// The overlay popup panel, or null.
vgui::Panel* GetOverlayPopupPanel();

// Seconds between the last two overlay paints, 0..0.1 (the script's FrameTime).
extern float g_MenuFrameTime;
