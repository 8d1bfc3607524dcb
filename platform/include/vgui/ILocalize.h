// The localisation table of the panel system, "VguiLocalize004".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_LOCALIZE_INTERFACE_VERSION "VguiLocalize004"

namespace vgui
{
class ILocalize
{
public:
    // The text of a token ("#Token" or "Token"), or null when unknown.
    virtual const wchar_t* Find(const char* token) = 0;
    virtual void AddString(const char* token, const wchar_t* text, const char* fileName) = 0;

protected:
    ~ILocalize() = default;
};
} // namespace vgui

using VguiLocalize = vgui::ILocalize;
