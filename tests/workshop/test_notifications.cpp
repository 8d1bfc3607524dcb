// The addon download notifications: each of the 11 reports of the addon
// manager becomes hook.Call in the menu state, with ids as unsigned digits;
// without a state or a usable hook.Call nothing happens.
#include "WorkshopTest.h"
#include "lua/ILuaRuntime.h"

namespace
{
class NotificationsTest : public WorkshopTest
{
protected:
    IAddonDownloadNotification* Receiver() { return host->engine.fileSystem.Addons().GetDownloadNotification(); }

    // Every slot once, with 64-bit values beyond the signed range.
    static void FireAll(IAddonDownloadNotification* n)
    {
        const uint64_t big = (1ull << 63) + 1;
        n->WorkshopStart();
        n->WorkshopDownloadFile(123, 0, "t", 5);
        n->WorkshopDownloadedFile(big);
        n->WorkshopEnd();
        n->WorkshopDownloadProgress(big, 7, "title", 10, 1ull << 40);
        n->WorkshopExtractProgress(9, 8, "x", -3);
        n->WorkshopDownloadTotals(2, -1);
        n->WorkshopSubscriptionsProgress(3, 4);
        n->WorkshopSubscriptionsMessage("Subscribing to 4 items");
        n->WorkshopSubscriptionsChanged();
        n->OnNotifyAddonConflict(big, 1, "models/a.mdl");
    }
};

TEST_F(NotificationsTest, EverySlotRaisesItsHookWithItsArguments)
{
    StartWorkshop();
    ASSERT_NE(Receiver(), nullptr);
    FireAll(Receiver());
    const char* const expected[] = {
        "WorkshopStart()",
        "WorkshopDownloadFile(nil,\"123\",\"0\",\"t\",5)",
        "WorkshopDownloadedFile(nil,\"9223372036854775809\")",
        "WorkshopEnd()",
        "WorkshopDownloadProgress(nil,\"9223372036854775809\",\"7\",\"title\",10,1099511627776)",
        "WorkshopExtractProgress(nil,\"9\",\"8\",\"x\",-3)",
        "WorkshopDownloadTotals(nil,2,-1)",
        "WorkshopSubscriptionsProgress(nil,3,4)",
        "WorkshopSubscriptionsMessage(nil,\"Subscribing to 4 items\")",
        "WorkshopSubscriptionsChanged(nil)",
        "OnNotifyAddonConflict(nil,\"9223372036854775809\",\"1\",\"models/a.mdl\")",
    };
    std::string all;
    for (const char* e : expected)
        all += (all.empty() ? "" : " ") + std::string(e);
    EXPECT_EQ(TakeEvents(), all);
    // The arguments hook.Call received, counted (the event name included).
    ASSERT_TRUE(host->RunLua("counts = {} hook.Call = function(...) counts[#counts + 1] = select('#', ...) end"));
    FireAll(Receiver());
    EXPECT_EQ(host->Eval("table.concat(counts, ',')"), "1,6,3,1,7,6,4,4,3,2,5");
}

TEST_F(NotificationsTest, WithoutAStateOrAUsableHookNothingHappens)
{
    MakeHost();
    ASSERT_TRUE(host->Init());
    // Before the first menu state.
    ASSERT_NE(Receiver(), nullptr);
    FireAll(Receiver());

    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    ILuaRuntime* lua = host->MenuState();
    struct Case
    {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"hook is an empty table", "hook = {}"},
        {"hook.Call is a number", "hook = {Call = 5}"},
        {"hook is a string", "hook = 'x'"},
        {"no hook", "hook = nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host->RunLua(c.code));
        const int top = lua->GetTop();
        FireAll(Receiver());
        EXPECT_EQ(lua->GetTop(), top);
        EXPECT_EQ(host->Eval("#events"), "0");
    }

    // A hook that raises is reported, and the next report still arrives.
    ASSERT_TRUE(host->RunLua("hook = {}"));
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    ASSERT_TRUE(host->RunLua("local record = record hook.Call = function(name, ...) "
                             "if name == 'WorkshopStart' then error('broken hook') end record(name, ...) end"));
    Receiver()->WorkshopStart();
    Receiver()->WorkshopEnd();
    EXPECT_EQ(TakeEvents(), "WorkshopEnd()");

    // After shutdown the receiver is unregistered and the module's object inert.
    IAddonDownloadNotification* receiver = Receiver();
    host->Shutdown();
    EXPECT_EQ(Receiver(), nullptr);
    FireAll(receiver);
}
} // namespace
