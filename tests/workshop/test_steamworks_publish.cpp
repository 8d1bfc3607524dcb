// steamworks.Publish through the script API: the create and update calls
// Steam receives, the change note, the tags copied at call time, the word
// filter, the refused paths and every failure word.
#include <functional>

#include "WorkshopTest.h"

namespace
{
// Lua side of the publish tests. select('#', ...) counts nil arguments too, so a failure shows as
// "cb(nil:nil,string:createid)" rather than losing its first value, and the extra parentheses cut
// select down to one value. The events table must exist by the time cb runs.
const char* kCapture = R"lua(
function cb(...)
  got = {...}
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = type((select(i, ...))) .. ":" .. tostring((select(i, ...))) end
  events[#events + 1] = "cb(" .. table.concat(parts, ",") .. ")"
end
)lua";

class SteamworksPublishTest : public WorkshopTest
{
protected:
    // The log and console are cleared last, so each test sees only what its own Publish calls
    // caused. The ASSERT returns from this helper alone; the calling test carries on after it.
    void StartPublishing()
    {
        WriteGameFile("addons/pub/lua/a.lua", "print(1)");
        WriteGameFile("addons/pub.jpg", "jpeg");
        StartWorkshop();
        ASSERT_TRUE(host->RunLua(kCapture, "capture"));
        ClearLog();
        StandIn::ClearConsole();
    }

    // The Steam publishing calls since the last clear, space separated, the
    // game folder shown as "<game>".
    std::string Calls()
    {
        std::string text;
        // Taken by value, because the path replacement below edits the entry.
        for (std::string entry : Log("ugc."))
        {
            // Searches again from the start after each replacement, which ends only if GameDir()
            // is not empty.
            for (size_t at; (at = entry.find(GameDir())) != std::string::npos;)
                entry.replace(at, GameDir().size(), "<game>");
            text += (text.empty() ? "" : " ") + entry;
        }
        // Clearing on read makes each Calls() cover just the step since the previous one.
        ClearLog();
        return text;
    }

    // Builds the Lua text of one call. The title is pasted between single quotes, so it must hold
    // no quote or backslash. The text in more follows cb and so starts with a comma: ", '7'"
    // passes '7' as argument 7, the item to update.
    static std::string Publish(const std::string& title, const std::string& more = "")
    {
        return "steamworks.Publish('addons/pub', 'addons/pub.jpg', '" + title + "', 'A description', {'a', 'b'}, cb" +
               more + ")";
    }

    // The full call sequence of one update, in order from StartItemUpdate to SubmitItemUpdate,
    // with the description and tags that Publish() passes. It reads the handle of the newest
    // update, so it must be called after that update has started; with no update the handle shows
    // as 0.
    std::string UpdateCalls(uint64_t id, const std::string& title, const std::string& note)
    {
        const std::string h = std::to_string(ugc.Updates().empty() ? 0 : ugc.Updates().back()->handle);
        return "ugc.StartItemUpdate(" + std::to_string(kApp) + "," + std::to_string(id) + ") ugc.SetItemTitle(" + h +
               "," + title + ") ugc.SetItemDescription(" + h + ",A description) ugc.SetItemPreview(" + h +
               ",<game>/addons/pub.jpg) ugc.SetItemContent(" + h + ",<game>/addons/pub) ugc.SetItemTags(" + h +
               ",a,b) ugc.SubmitItemUpdate(" + h + "," + note + ")";
    }
};

TEST_F(SteamworksPublishTest, ANewItemIsCreatedThenUpdatedWithTagsCopiedAtCallTime)
{
    StartPublishing();
    // The tags table is gone before Steam answers; a gap ends the tags.
    ASSERT_TRUE(host->RunLua("steamworks.Publish('addons/pub', 'addons/pub.jpg', 'My tool', 'A description', "
                             "{'a', 'b', nil, 'd'}, cb, nil, 'ignored') collectgarbage() collectgarbage()"));
    // Nothing but the creation is sent until Steam answers with an id. The nil as argument 7 is
    // what makes this a new item.
    EXPECT_EQ(Calls(), "ugc.CreateItem(" + std::to_string(kApp) + ",0)");
    // The id is 2^63 + 9, beyond a signed 64-bit integer, so the exact digits expected in
    // StartItemUpdate show that it stays unsigned all the way.
    StandIn::Steam::Complete(ugc.LastCall(), CreateItemResult_t{k_EResultOK, 9223372036854775817ull, false});
    StandIn::Steam::Pump();
    // The note passed by the script, 'ignored', gives way to "Initial creation" on a new item.
    EXPECT_EQ(Calls(), UpdateCalls(9223372036854775817ull, "My tool", "Initial creation"));
    ASSERT_EQ(ugc.Updates().size(), 1u);
    EXPECT_EQ(ugc.Updates()[0]->tags, (std::vector<std::string>{"a", "b"}));
    // The script hears nothing between creation and submission; a single callback ends the whole
    // job.
    EXPECT_EQ(TakeEvents(), "");
    StandIn::Steam::Complete(ugc.LastCall(), SubmitItemUpdateResult_t{k_EResultOK, false, 9223372036854775817ull});
    StandIn::Steam::Pump();
    // The callback gets the id as a Lua number, which prints with 14 digits here, unlike the exact
    // id sent to Steam.
    EXPECT_EQ(TakeEvents(), "cb(number:9.2233720368548e+18)");

    // A known item is updated at once; the change note is argument 8.
    struct Row
    {
        const char* more;
        const char* note;
    };
    for (const Row& row : {Row{", '4000000001'", "None given."}, Row{", '4000000001', 'Fixed it'", "Fixed it"}})
    {
        SCOPED_TRACE(row.more);
        ASSERT_TRUE(host->RunLua(Publish("Tool", row.more)));
        EXPECT_EQ(Calls(), UpdateCalls(4000000001ull, "Tool", row.note));
        StandIn::Steam::Complete(ugc.LastCall(), SubmitItemUpdateResult_t{k_EResultOK, false, 4000000001ull});
        StandIn::Steam::Pump();
        EXPECT_EQ(TakeEvents(), "cb(number:4000000001)");
    }
    EXPECT_EQ(Warnings(), "");
}

TEST_F(SteamworksPublishTest, EachFailureAnswersOnceWithItsWord)
{
    StartPublishing();
    // The word comes from the module's own list, so the test holds no copy of it. Upper case shows
    // that the filter ignores case, and the "!" after the word in the description row that
    // punctuation does not hide it.
    const auto* filter = static_cast<const char* const*>(ModuleVariable("g_WorkshopWordFilter"));
    ASSERT_NE(filter, nullptr);
    std::string planted = filter[0];
    for (char& c : planted)
        c = char(toupper(static_cast<unsigned char>(c)));

    // Answers the newest call, looked up when the lambda runs. That is what lets the last row use
    // create and then submit: by then the newest call is the update's.
    auto create = [&](CreateItemResult_t result) {
        StandIn::Steam::Complete(ugc.LastCall(), result);
        StandIn::Steam::Pump();
    };
    auto submit = [&](SubmitItemUpdateResult_t result) {
        StandIn::Steam::Complete(ugc.LastCall(), result);
        StandIn::Steam::Pump();
    };
    // One failure: code is the script call, steam plays Steam's replies afterwards. Rows with an
    // empty steam step expect their answer without any reply from Steam.
    struct Row
    {
        const char* name;
        std::string code;
        std::function<void()> steam;
        const char* answer;
        const char* warning;
    };
    const Row rows[] = {
        {"filtered title", Publish("My " + planted + " tool"), [] {}, "cb(nil:nil,string:badwords)", ""},
        {"filtered description",
         "steamworks.Publish('addons/pub', 'addons/pub.jpg', 't', 'so " + planted + "!', {}, cb, '5')", [] {},
         "cb(nil:nil,string:badwords)", ""},
        {"create not started", Publish("t"), [] {}, "cb(nil:nil,string:badhandle)", ""},
        {"create failed", Publish("t"), [&] { create({k_EResultFail, 0, false}); }, "cb(nil:nil,string:createid)",
         "steamworks.Publish failed to create ID - Generic failure!\n"},
        {"agreement after create", Publish("t"), [&] { create({k_EResultOK, 4000000003ull, true}); },
         "cb(nil:nil,string:termsofservice,string:4000000003)", ""},
        {"update not started", Publish("t", ", '7'"), [] {}, "cb(nil:nil,string:badupdatehandle)", ""},
        {"update not submitted", Publish("t", ", '7'"), [] {}, "cb(nil:nil,string:badsubmitupdatehandle)", ""},
        {"update failed", Publish("t", ", '7'"), [&] { submit({k_EResultFail, false, 7}); },
         "cb(nil:nil,string:cantupdate)", "steamworks.Publish failed to update file - Generic failure!\n"},
        {"agreement after update", Publish("t", ", '7'"), [&] { submit({k_EResultOK, true, 7}); },
         "cb(nil:nil,string:termsofservice)", ""},
        {"created, update failed", Publish("t"),
         [&] {
             // Creation succeeds with id 8 and the update then fails, so the script also gets "8"
             // to find the half-made item; the failed update of the known item '7' above adds no
             // id.
             create({k_EResultOK, 8, false});
             submit({k_EResultFail, false, 8});
         },
         "cb(nil:nil,string:cantupdate,string:8)", "steamworks.Publish failed to update file - Generic failure!\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        // The row names select the failure switches, so renaming a row changes what it tests. Each
        // switch is set again for every row and cannot leak into the next.
        ugc.failCalls = name == "create not started";
        ugc.failStartUpdate = name == "update not started";
        ugc.failSubmitUpdate = name == "update not submitted";
        StandIn::ClearConsole();
        ClearLog();
        ASSERT_TRUE(host->RunLua(row.code));
        // A prefix test: both filtered rows must be stopped before any Steam call.
        if (name.rfind("filtered", 0) == 0)
            EXPECT_EQ(Calls(), "");
        row.steam();
        EXPECT_EQ(TakeEvents(), row.answer);
        EXPECT_EQ(Warnings(), row.warning);
        EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
    }
    // Needed before the path checks, which expect the same "badhandle" as a creation that could
    // not start.
    ugc.failCalls = ugc.failStartUpdate = ugc.failSubmitUpdate = false;

    // Paths outside the game folder, or that scripts may not read, are
    // refused before Steam hears of them.
    for (const char* paths : {"'../pub', 'addons/pub.jpg'", "'addons/pub', '/etc/passwd'",
                              "'addons/../../x', 'addons/pub.jpg'", "'addons/pub', 'C:\\\\x.jpg'"})
    {
        SCOPED_TRACE(paths);
        StandIn::ClearConsole();
        ClearLog();
        // The drive path passes through two levels of escaping: four backslashes in C++ are two in
        // Lua and one in the final path.
        ASSERT_TRUE(host->RunLua(std::string("steamworks.Publish(") + paths + ", 't', 'd', {}, cb)"));
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(TakeEvents(), "cb(nil:nil,string:badhandle)");
        // The answer word alone would not tell a refused path from a failed creation; this warning
        // and the empty call list do.
        EXPECT_NE(Warnings().find("Warning! Failed to get full path for '"), std::string::npos);
    }

    // Argument errors.
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.Publish, 'a', 'b', 't', 'd', {}, 5))"),
              "bad argument #6 to '?' (function expected, got number)");
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.Publish, 'a', 'b', 't', 'd', {}, cb, {}))"),
              "bad argument #7 to '?' (string expected, got table)");
}

TEST_F(SteamworksPublishTest, AJobFromBeforeARestartStillPublishesButCallsNothing)
{
    StartPublishing();
    ASSERT_TRUE(host->RunLua(Publish("t")));
    // Kept from before the restart, so the answer below reaches this creation whatever was called
    // since.
    const SteamAPICall_t createCall = ugc.LastCall();
    host->StartLua();
    EndFavourites();
    // The new Lua state starts without the recorder, which has to be there to show that no
    // callback arrives.
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    ClearLog();
    StandIn::Steam::Complete(createCall, CreateItemResult_t{k_EResultOK, 12, false});
    StandIn::Steam::Pump();
    // The old Lua state is gone, yet title, description, paths and tags still arrive, so the job
    // must hold its own copies.
    EXPECT_EQ(Calls(), UpdateCalls(12, "t", "Initial creation"));
    StandIn::Steam::Complete(ugc.LastCall(), SubmitItemUpdateResult_t{k_EResultOK, false, 12});
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");
}
} // namespace
