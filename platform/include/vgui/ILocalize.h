// The localisation table of the panel system, "VguiLocalize004".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_LOCALIZE_INTERFACE_VERSION "VguiLocalize004"

namespace vgui
{
typedef unsigned long StringIndex_t;
inline constexpr StringIndex_t INVALID_LOCALIZE_STRING_INDEX = ~StringIndex_t(0);

class ILocalize
{
public:
    // The text of a token ("#Token" or "Token"), or null when unknown.
    virtual const wchar_t* Find(const char* token) = 0;
    virtual void AddString(const char* token, const wchar_t* text, const char* fileName) = 0;
    // Tokens by index (the token without its "#"): INVALID_LOCALIZE_STRING_INDEX
    // when unknown; the text and the name of an index (null when unknown).
    virtual StringIndex_t FindIndex(const char* token) = 0;
    virtual const wchar_t* GetValueByIndex(StringIndex_t index) = 0;
    virtual const char* GetNameByIndex(StringIndex_t index) = 0;

protected:
    ~ILocalize() = default;
};
} // namespace vgui

using VguiLocalize = vgui::ILocalize;
