// The menu's root panels: the menu base panel, the overlay popup that drives
// the frame loop, and the loading-screen panel.
#pragma once

// Destroys and builds again the menu base panel and the overlay panel.
void CreateMenuPanels();
void DestroyMenuPanels();
// Builds the loading-screen panel around the panel the scripts offer.
void CreateLoadingPanel();
void DestroyLoadingPanel();
