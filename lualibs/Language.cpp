// The language library: scripts add localised phrases to the engine's
// localisation table and look phrases up, the file system's phrase table
// first.
#include <cwchar>

#include "filesystem.h"
#include "lua/LuaUser.h"
#include "tier1/KeyValues.h"
#include "tier1/strtools.h"
#include "tier2/tier2.h"
#include "tier3/tier3.h"
#include "vgui/ILocalize.h"

LUA_LIBRARY(language);

namespace
{
// Source name handed to the localisation table with every added phrase.
const char* const kLanguageAddSource = "Kvod_Language_Add.txt";
// Wide characters of a phrase-table answer, and bytes of the text returned,
// terminators included.
constexpr int kPhraseChars = 4096;
constexpr int kPhraseBytes = 4096;

// Every phrase scripts added, by token (the text and its wide form); made on
// first use and kept for the process.
KeyValues* GetLocalizedStringsKeyValues()
{
    static KeyValues* s_pStrings = new KeyValues("LocalizedStrings");
    return s_pStrings;
}

int LanguageAdd(ILuaRuntime* lua)
{
    const char* token = lua->ToString(1);
    const char* text = lua->ToString(2);
    if (!token)
    {
        lua->ReportErrorFormatted("%s", "language.Add expects string as first argument!\n");
        return 0;
    }
    if (!text)
    {
        lua->ReportErrorFormatted("%s", "language.Add expects string as second argument!\n");
        return 0;
    }
    KeyValues* strings = GetLocalizedStringsKeyValues();
    strings->SetString(token, text);
    const wchar_t* wide = strings->GetWString(token, L"");
    if (g_pVGuiLocalize)
        g_pVGuiLocalize->AddString(token, wide, kLanguageAddSource);
    return 0;
}

struct PhraseBuffers
{
    wchar_t wide[kPhraseChars];
    char text[kPhraseBytes];
};

int LanguageGetPhrase(ILuaRuntime* lua)
{
    size_t tokenLength = 0;
    const char* token = lua->CheckString(1, &tokenLength);
    // Off the stack: 20 KB of buffers.
    static PhraseBuffers s_Buffers;
    const wchar_t* phrase = nullptr;
    ILanguageLookup* lookup = g_pFullFileSystem ? g_pFullFileSystem->GetLanguageLookup() : nullptr;
    s_Buffers.wide[0] = L'\0';
    if (lookup && lookup->Find(token, s_Buffers.wide, kPhraseChars))
    {
        s_Buffers.wide[kPhraseChars - 1] = L'\0';
        phrase = s_Buffers.wide;
    }
    else if (g_pVGuiLocalize)
        phrase = g_pVGuiLocalize->Find(token);
    if (!phrase)
    {
        lua->PushString(token, tokenLength);
        return 1;
    }
    s_Buffers.text[0] = '\0';
    V_WideToUTF8Counted(phrase, s_Buffers.text, kPhraseBytes);
    lua->PushString(s_Buffers.text);
    return 1;
}
} // namespace

LUA_FUNCTION(language, Add, LanguageAdd);
LUA_FUNCTION(language, GetPhrase, LanguageGetPhrase);
