// Schemes of the panel system, "VGUI_Scheme010".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_SCHEME_INTERFACE_VERSION "VGUI_Scheme010"

namespace vgui
{
class ISchemeManager
{
public:
    // Loads a scheme file relative to a panel under a tag; 0 on failure.
    virtual HScheme LoadSchemeFromFileEx(VPANEL sizingPanel, const char* fileName, const char* tag) = 0;
    virtual HScheme GetScheme(const char* tag) = 0;

protected:
    ~ISchemeManager() = default;
};
} // namespace vgui

using VGUI_Scheme = vgui::ISchemeManager;
