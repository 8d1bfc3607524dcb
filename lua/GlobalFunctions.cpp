// Plain global script functions (the "GLOBAL" library).
#include <cstring>
#include <string>

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaUser.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"

namespace
{
constexpr size_t kMaxMessage = 4095;

// Joins the text of every argument into one message of at most 4095 bytes;
// an argument that gives no text contributes failText. Each argument goes
// through the script global tostring, unless another report is being made
// or delivered: then no script runs, strings and numbers are taken as they
// are, booleans and nil by name, and anything else gives failText.
class JoinedArguments
{
public:
    JoinedArguments(ILuaRuntime* lua, const char* failText, bool callScripts)
    {
        int count = lua->GetTop();
        for (int i = 1; i <= count; ++i)
        {
            const char* text = nullptr;
            if (callScripts)
            {
                lua->PushSpecial(0);
                lua->GetField(-1, "tostring");
                lua->Remove(-2);
                lua->PushValue(i);
                text = lua->CallForString(1);
            }
            else
            {
                text = PlainText(lua, i);
            }
            Append(text ? text : failText);
        }
    }

    const std::string& Text() const { return m_text; }

private:
    static const char* PlainText(ILuaRuntime* lua, int position)
    {
        switch (lua->TypeAt(position))
        {
        case LuaType_Nil: return "nil";
        case LuaType_Bool: return lua->ToBoolean(position) ? "true" : "false";
        case LuaType_String:
        case LuaType_Number: return lua->ToString(position);
        default: return nullptr;
        }
    }

    void Append(const char* text)
    {
        size_t room = kMaxMessage - m_text.size();
        size_t length = std::strlen(text);
        m_text.append(text, length < room ? length : room);
    }

    // On the heap: nested reports must not each take 4 KB of native stack.
    std::string m_text;
};

// Error and ErrorNoHalt: report, run "OnLuaError", print; the script goes on.
int ReportScriptError(ILuaRuntime* lua, const char* failText)
{
    LuaErrorReport report;
    {
        bool callScripts = !g_bInLuaErrorHook && !LuaErrorReportScope::AnyOpen();
        LuaErrorReportScope making;
        JoinedArguments message(lua, failText, callScripts);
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
    std::string text;
    {
        bool callScripts = !g_bInLuaErrorHook && !LuaErrorReportScope::AnyOpen();
        LuaErrorReportScope making;
        JoinedArguments message(lua, "ErrorNoHaltWithStack tostring ERROR", callScripts);
        text = message.Text();
    }
    lua->ReportErrorFormatted("%s", text.c_str());
    return 0;
}
}

LUA_GLOBAL_FUNCTION(Error, GlobalError);
LUA_GLOBAL_FUNCTION(ErrorNoHalt, GlobalErrorNoHalt);
LUA_GLOBAL_FUNCTION(ErrorNoHaltWithStack, GlobalErrorNoHaltWithStack);
