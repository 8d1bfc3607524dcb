/*
 * Turns Workshop progress reports into hook.Call calls in the menu's Lua state. Every report
 * follows one path: BeginHook pushes the function and the event name, the method pushes its
 * values, and EndHook makes the call with the number of values after the function. That count must
 * match the pushes exactly, event name and nil included. When BeginHook answers false nothing is
 * on the stack and the report is dropped.
 */
#include "workshop/AddonDownloadNotifications.h"

#include "Vantor/String/String.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"

namespace
{
// Pushes hook.Call and the event name; false (nothing pushed) without a
// menu state, a hook table or its Call function.
bool BeginHook(const char* event)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !PushHookFunction(lua, "Call"))
        return false;
    lua->PushString(event);
    return true;
}

void PushId(uint64_t id)
{
    // Ids travel as decimal text because a Lua number is a double, exact for integers only up to
    // 2^53: 9007199254740993 would arrive as 9007199254740992.
    g_pMenuLua->PushString(Vantor::String::Format::UInt64(id).c_str());
}

void PushText(const char* text)
{
    // Scripts get a string even when the caller has no text.
    g_pMenuLua->PushString(text ? text : "");
}

// Runs the hook with the values pushed after the function.
void EndHook(int argumentCount)
{
    // No results are kept, so what a handler returns is dropped.
    g_pMenuLua->Call(argumentCount, 0);
}
} // namespace

void AddonDownloadNotifications::WorkshopStart()
{
    if (!BeginHook("WorkshopStart"))
        return;
    EndHook(1);
}

void AddonDownloadNotifications::WorkshopDownloadFile(uint64_t id, uint64_t imageId, const char* title, uint64_t size)
{
    if (!BeginHook("WorkshopDownloadFile"))
        return;
    // The nil stands in hook.Call's gamemode place, so the id is the first value a handler sees.
    // Name, nil, id, image, title and size make 6.
    g_pMenuLua->PushNil();
    PushId(id);
    PushId(imageId);
    PushText(title);
    g_pMenuLua->PushNumber(double(size));
    EndHook(6);
}

void AddonDownloadNotifications::WorkshopDownloadedFile(uint64_t id)
{
    if (!BeginHook("WorkshopDownloadedFile"))
        return;
    g_pMenuLua->PushNil();
    PushId(id);
    EndHook(3);
}

void AddonDownloadNotifications::WorkshopEnd()
{
    if (!BeginHook("WorkshopEnd"))
        return;
    EndHook(1);
}

void AddonDownloadNotifications::WorkshopDownloadProgress(uint64_t id, uint64_t imageId, const char* title,
                                                          uint64_t downloaded, uint64_t total)
{
    if (!BeginHook("WorkshopDownloadProgress"))
        return;
    g_pMenuLua->PushNil();
    PushId(id);
    PushId(imageId);
    PushText(title);
    g_pMenuLua->PushNumber(double(downloaded));
    g_pMenuLua->PushNumber(double(total));
    EndHook(7);
}

void AddonDownloadNotifications::WorkshopExtractProgress(uint64_t id, uint64_t imageId, const char* title,
                                                         int64_t value)
{
    if (!BeginHook("WorkshopExtractProgress"))
        return;
    g_pMenuLua->PushNil();
    PushId(id);
    PushId(imageId);
    PushText(title);
    // DownloadUGC::Think passes whole percent here, 0 to 100.
    g_pMenuLua->PushNumber(double(value));
    EndHook(6);
}

void AddonDownloadNotifications::WorkshopDownloadTotals(int32_t remaining, int32_t total)
{
    if (!BeginHook("WorkshopDownloadTotals"))
        return;
    g_pMenuLua->PushNil();
    g_pMenuLua->PushNumber(remaining);
    g_pMenuLua->PushNumber(total);
    EndHook(4);
}

void AddonDownloadNotifications::WorkshopSubscriptionsProgress(int32_t done, int32_t total)
{
    if (!BeginHook("WorkshopSubscriptionsProgress"))
        return;
    g_pMenuLua->PushNil();
    g_pMenuLua->PushNumber(done);
    g_pMenuLua->PushNumber(total);
    EndHook(4);
}

void AddonDownloadNotifications::WorkshopSubscriptionsMessage(const char* message)
{
    if (!BeginHook("WorkshopSubscriptionsMessage"))
        return;
    g_pMenuLua->PushNil();
    PushText(message);
    EndHook(3);
}

void AddonDownloadNotifications::WorkshopSubscriptionsChanged()
{
    if (!BeginHook("WorkshopSubscriptionsChanged"))
        return;
    // The nil is pushed though no value follows it, so the count is 2 and not 1.
    g_pMenuLua->PushNil();
    EndHook(2);
}

void AddonDownloadNotifications::OnNotifyAddonConflict(uint64_t firstId, uint64_t secondId, const char* file)
{
    if (!BeginHook("OnNotifyAddonConflict"))
        return;
    g_pMenuLua->PushNil();
    PushId(firstId);
    PushId(secondId);
    PushText(file);
    EndHook(5);
}
