#include "foyer/RootPanels.h"

void CreateMenuPanels()
{
}

void DestroyMenuPanels()
{
}

void CreateLoadingPanel()
{
}

void DestroyLoadingPanel()
{
}
