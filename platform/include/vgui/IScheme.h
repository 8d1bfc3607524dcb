// Schemes of the panel system, "VGUI_Scheme010": named colours and fonts.
#pragma once

#include "Color.h"
#include "vgui/VGUI.h"

#define VGUI_SCHEME_INTERFACE_VERSION "VGUI_Scheme010"

namespace vgui
{
class IScheme
{
public:
    virtual Color GetColor(const char* name, Color defaultColour) = 0;
    virtual HFont GetFont(const char* name, bool proportional = false) = 0;
    // The name of a font of this scheme, "" when unknown.
    virtual const char* GetFontName(HFont font) = 0;

protected:
    ~IScheme() = default;
};

class ISchemeManager
{
public:
    // Loads a scheme file relative to a panel under a tag; 0 on failure.
    virtual HScheme LoadSchemeFromFileEx(VPANEL sizingPanel, const char* fileName, const char* tag) = 0;
    virtual HScheme GetScheme(const char* tag) = 0;
    // The scheme of a handle; the default scheme for 0 or an unknown handle.
    virtual IScheme* GetIScheme(HScheme scheme) = 0;
    virtual HScheme GetDefaultScheme() = 0;

protected:
    ~ISchemeManager() = default;
};
} // namespace vgui

using VGUI_Scheme = vgui::ISchemeManager;
