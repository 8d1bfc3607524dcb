// Plain global script functions (the "GLOBAL" library).
#include <cstring>

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaUser.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"

namespace
{
// Joins tostring of every argument into one text of at most 4095 bytes; an
// argument that gives no text contributes failText.
class JoinedArguments
{
public:
    JoinedArguments(ILuaRuntime* lua, const char* failText)
    {
        m_text[0] = '\0';
        int count = lua->GetTop();
        for (int i = 1; i <= count; ++i)
        {
            lua->PushSpecial(0);
            lua->GetField(-1, "tostring");
            lua->Remove(-2);
            lua->PushValue(i);
            const char* text = lua->CallForString(1);
            Append(text ? text : failText);
        }
    }

    const char* Text() const { return m_text; }

private:
    void Append(const char* text)
    {
        size_t room = sizeof(m_text) - 1 - m_length;
        size_t length = std::strlen(text);
        if (length > room)
            length = room;
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        m_text[m_length] = '\0';
    }

    char m_text[4096];
    size_t m_length = 0;
};

// Error and ErrorNoHalt: report, run "OnLuaError", print; the script goes on.
int ReportScriptError(ILuaRuntime* lua, const char* failText)
{
    LuaErrorReport report;
    {
        JoinedArguments message(lua, failText);
        report.message = message.Text();
    }
    report.realm = lua->IsServerRealm() ? "server" : lua->IsMenuRealm() ? "menu" : "client";
    CaptureLuaStack(&report, lua);
    if (IProblemReporter* reporter = g_pSharedServices ? g_pSharedServices->GetProblemReporter() : nullptr)
        reporter->ReportLuaError(&report, 0);
    ReportLuaErrorHook(&report, nullptr, 0);
    lua->PrintErrorFormatted("%s", report.message.c_str());
    return 0;
}

int GlobalError(ILuaRuntime* lua)
{
    return ReportScriptError(lua, "Error() tostring ERROR");
}

int GlobalErrorNoHalt(ILuaRuntime* lua)
{
    return ReportScriptError(lua, "ErrorNoHalt tostring ERROR");
}

int GlobalErrorNoHaltWithStack(ILuaRuntime* lua)
{
    JoinedArguments message(lua, "ErrorNoHaltWithStack tostring ERROR");
    lua->ReportErrorFormatted("%s", message.Text());
    return 0;
}
}

LUA_GLOBAL_FUNCTION(Error, GlobalError);
LUA_GLOBAL_FUNCTION(ErrorNoHalt, GlobalErrorNoHalt);
LUA_GLOBAL_FUNCTION(ErrorNoHaltWithStack, GlobalErrorNoHaltWithStack);
