// The Steam dispatcher and the host services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Services.h"
#include "standin/Steam.h"
#include "standin/Tier0Control.h"
#include "steam/steam_api.h"

namespace
{
struct TestResult_t
{
    // The callback templates read the message id from this name, so a message struct has to define
    // it.
    enum { k_iCallback = 9001 };
    int value;
};

struct TestBroadcast_t
{
    enum { k_iCallback = 9002 };
    int value;
};

class Receiver
{
public:
    void OnResult(TestResult_t* result, bool ioFailure)
    {
        // The sign carries the failure flag, so one list records both facts: a failed result of 8
        // is stored as -8. A value of 0 cannot show a failure.
        results.push_back(ioFailure ? -result->value : result->value);
        // Nothing may touch a member after this, and the flag may only be set on an object made
        // with new.
        if (deleteSelf)
            delete this;
    }
    void OnBroadcast(TestBroadcast_t* broadcast) { broadcasts.push_back(broadcast->value); }

    // Being a member, it is destroyed together with the receiver, which ends an open registration
    // before it can point at freed memory.
    CCallResult<Receiver, TestResult_t> call;
    std::vector<int> results;
    std::vector<int> broadcasts;
    bool deleteSelf = false;
};

class SteamTest : public ::testing::Test
{
protected:
    void SetUp() override { StandIn::Steam::Reset(); }
    void TearDown() override { StandIn::Steam::Reset(); }
};

TEST_F(SteamTest, CallResultsReachTheirReceiverOnceAtThePump)
{
    Receiver r;
    SteamAPICall_t call = StandIn::Steam::NewCall();
    ASSERT_NE(call, k_uAPICallInvalid);
    r.call.Set(call, &r, &Receiver::OnResult);
    EXPECT_TRUE(r.call.IsActive());
    EXPECT_TRUE(StandIn::Steam::IsCallRegistered(call));

    TestResult_t result{5};
    StandIn::Steam::CompleteCall(call, &result, sizeof(result));
    EXPECT_TRUE(r.results.empty());  // only at the pump
    SteamAPI_RunCallbacks();
    EXPECT_EQ(r.results, std::vector<int>{5});
    EXPECT_FALSE(r.call.IsActive());
    EXPECT_FALSE(StandIn::Steam::IsCallRegistered(call));

    StandIn::Steam::CompleteCall(call, &result, sizeof(result));  // a second answer: nobody waits
    // The return value counts handlers that ran, so an answer without a receiver gives 0.
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 0);
    EXPECT_EQ(r.results.size(), 1u);

    SteamAPICall_t failed = StandIn::Steam::NewCall();
    // The same CCallResult can be used again, because delivery has ended its earlier registration.
    r.call.Set(failed, &r, &Receiver::OnResult);
    result.value = 8;
    StandIn::Steam::CompleteCall(failed, &result, sizeof(result), true);
    StandIn::Steam::RunCallbacks();
    EXPECT_EQ(r.results.back(), -8);
}

TEST_F(SteamTest, CancelledAndFreedReceiversAreSafe)
{
    TestResult_t result{1};
    {
        Receiver gone;
        SteamAPICall_t call = StandIn::Steam::NewCall();
        gone.call.Set(call, &gone, &Receiver::OnResult);
        StandIn::Steam::CompleteCall(call, &result, sizeof(result));
    }  // destroyed before the pump: its registration ends with it
    // The registration is gone before the pump, although the answer is still queued. The pump then
    // has to discard that answer.
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), 0);
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 0);

    auto* selfDeleting = new Receiver;
    selfDeleting->deleteSelf = true;
    SteamAPICall_t call = StandIn::Steam::NewCall();
    // The CCallResult lives inside the object that its handler deletes, so the dispatcher must be
    // finished with it before making the call.
    selfDeleting->call.Set(call, selfDeleting, &Receiver::OnResult);
    StandIn::Steam::CompleteCall(call, &result, sizeof(result));
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 1);  // frees itself inside its handler
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), 0);

    // A short block is padded to the receiver's size.
    Receiver r;
    SteamAPICall_t shortCall = StandIn::Steam::NewCall();
    r.call.Set(shortCall, &r, &Receiver::OnResult);
    // With no data at all the receiver still gets a whole TestResult_t, filled with zeros, so
    // value reads as 0.
    StandIn::Steam::CompleteCall(shortCall, nullptr, 0);
    StandIn::Steam::RunCallbacks();
    EXPECT_EQ(r.results, std::vector<int>{0});
}

TEST_F(SteamTest, CallbacksReachEveryRegisteredReceiver)
{
    Receiver first;
    auto* second = new Receiver;
    // Constructing a CCallback with an owner and a handler registers it at once, without a
    // separate Set call.
    CCallback<Receiver, TestBroadcast_t> a(&first, &Receiver::OnBroadcast);
    auto* b = new CCallback<Receiver, TestBroadcast_t>(second, &Receiver::OnBroadcast);
    EXPECT_EQ(StandIn::Steam::RegisteredCallbackCount(TestBroadcast_t::k_iCallback), 2);

    TestBroadcast_t message{3};
    StandIn::Steam::PostCallback(TestBroadcast_t::k_iCallback, &message, sizeof(message));
    // One posted message counts once per receiver reached, hence 2 here and 1 after the
    // Unregister.
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 2);
    EXPECT_EQ(first.broadcasts, std::vector<int>{3});
    EXPECT_EQ(second->broadcasts, std::vector<int>{3});

    b->Unregister();
    EXPECT_EQ(StandIn::Steam::RegisteredCallbackCount(TestBroadcast_t::k_iCallback), 1);
    StandIn::Steam::PostCallback(TestBroadcast_t::k_iCallback, &message, sizeof(message));
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 1);
    delete b;
    delete second;
}

// A receiver whose handler destroys the next receiver's callback object.
class Chain
{
public:
    void OnBroadcast(TestBroadcast_t*)
    {
        ++calls;
        if (next)
        {
            delete next;
            // Cleared so that a later broadcast does not delete the same object again.
            next = nullptr;
        }
    }
    int calls = 0;
    CCallback<Chain, TestBroadcast_t>* next = nullptr;
};

TEST_F(SteamTest, AReceiverFreedByAnEarlierOneIsNotCalled)
{
    Chain firstOwner, secondOwner;
    CCallback<Chain, TestBroadcast_t> first(&firstOwner, &Chain::OnBroadcast);
    // Receivers are called in the order they registered, so this one is still waiting its turn
    // when the first handler deletes it.
    firstOwner.next = new CCallback<Chain, TestBroadcast_t>(&secondOwner, &Chain::OnBroadcast);
    TestBroadcast_t message{1};
    StandIn::Steam::PostCallback(TestBroadcast_t::k_iCallback, &message, sizeof(message));
    // The skipped receiver is left out of the count as well.
    EXPECT_EQ(StandIn::Steam::RunCallbacks(), 1);
    EXPECT_EQ(firstOwner.calls, 1);
    EXPECT_EQ(secondOwner.calls, 0);
}

// A receiver that, inside its handler, replaces the next receiver with a
// new one (often at the same address) and asks a new call.
class Replacer
{
public:
    void OnBroadcast(TestBroadcast_t*)
    {
        ++calls;
        if (victim)
        {
            delete *victim;
            *victim = new CCallback<Chain, TestBroadcast_t>(victimOwner, &Chain::OnBroadcast);
            victim = nullptr;
            // Clearing victim above limits the replacement to the first broadcast. Both new
            // registrations here are made while the dispatcher is still in its loop.
            followUp = StandIn::Steam::NewCall();
            next.call.Set(followUp, &next, &Receiver::OnResult);
        }
    }
    int calls = 0;
    // Points at the test's own variable, so that variable follows the replacement and the later
    // delete there frees the live object.
    CCallback<Chain, TestBroadcast_t>** victim = nullptr;
    Chain* victimOwner = nullptr;
    Receiver next;
    SteamAPICall_t followUp = k_uAPICallInvalid;
};

TEST_F(SteamTest, HandlersMayReplaceReceiversAndAskNewCallsDuringDispatch)
{
    // The expected log starts with the two registrations, so it has to be emptied before they
    // happen.
    StandIn::Steam::ClearDispatchLog();
    Replacer replacer;
    Chain victimOwner;
    CCallback<Replacer, TestBroadcast_t> first(&replacer, &Replacer::OnBroadcast);
    auto* victim = new CCallback<Chain, TestBroadcast_t>(&victimOwner, &Chain::OnBroadcast);
    replacer.victim = &victim;
    replacer.victimOwner = &victimOwner;
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 2);

    StandIn::Steam::Broadcast(TestBroadcast_t{1});
    StandIn::Steam::Pump();
    // The replacement registered during the broadcast hears only later ones.
    EXPECT_EQ(replacer.calls, 1);
    EXPECT_EQ(victimOwner.calls, 0);
    // The three are the replacer's callback, the replacement callback and the follow-up call
    // result.
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 3);
    EXPECT_TRUE(StandIn::Steam::IsCallRegistered(replacer.followUp));

    // The message is a temporary that is gone before Pump runs, so its bytes must be copied when
    // it is queued.
    StandIn::Steam::Complete(replacer.followUp, TestResult_t{4});
    StandIn::Steam::Broadcast(TestBroadcast_t{2});
    StandIn::Steam::Pump();
    EXPECT_EQ(replacer.next.results, std::vector<int>{4});
    EXPECT_EQ(victimOwner.calls, 1);
    delete victim;
    first.Unregister();
    // The follow-up call left the count by itself when it was delivered, so only the two callbacks
    // had to be removed by hand.
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);

    const std::vector<std::string> log = StandIn::Steam::DispatchLog();
    const std::string call = std::to_string(replacer.followUp);
    // The handle of the follow-up call is inserted at run time. Each Broadcast entry precedes the
    // changes its handlers cause, and the delivery comes before the second broadcast because it
    // was queued first.
    const std::vector<std::string> expected = {
        "RegisterCallback(9002)", "RegisterCallback(9002)", "Broadcast(9002,2)", "UnregisterCallback(9002)",
        "RegisterCallback(9002)", "RegisterCallResult(" + call + ",9001)", "Deliver(" + call + ")",
        "Broadcast(9002,2)", "UnregisterCallback(9002)", "UnregisterCallback(9002)",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(SteamTest, TheLocalUserHasASettableId)
{
    ASSERT_NE(SteamUser(), nullptr);
    StandIn::Steam::SetSteamID(76561198000000042ull);
    EXPECT_EQ(SteamUser()->GetSteamID().ConvertToUint64(), 76561198000000042ull);
    StandIn::Steam::SetUserAvailable(false);
    EXPECT_EQ(SteamUser(), nullptr);
    StandIn::Steam::SetUserAvailable(true);
}

TEST(HostServices, EveryAccessorIsSettableAndDefaultsAreTheEngines)
{
    // Declared before the engine, so the folder is removed only after the engine object that uses
    // it is destroyed.
    TempDir dir;
    StandIn::Engine engine(dir.Path());
    StandIn::SharedServices services;
    EXPECT_EQ(services.GetFileSystem(), static_cast<IFileSystem*>(&engine.fileSystem));
    EXPECT_EQ(std::string(services.GetBaseDirectory()), engine.fileSystem.GameDir());
    EXPECT_EQ(services.GetProblemReporter(), static_cast<IProblemReporter*>(&services.reporter));
    EXPECT_EQ(services.GetSteamUser(), SteamUser());
    EXPECT_EQ(services.GetLuaStateService(), nullptr);
    EXPECT_EQ(services.GetHtmlSystem(), nullptr);
    EXPECT_EQ(services.GetSteamUGC(), SteamUGC());
    EXPECT_EQ(services.GetSteamFriends(), SteamFriends());
    EXPECT_EQ(services.GetSteamUtils(), SteamUtils());
    EXPECT_EQ(services.GetSteamRemoteStorage(), SteamRemoteStorage());

    // A null set here must be returned as null and not replaced by the default again.
    services.problemReporter = nullptr;
    services.fileSystem = nullptr;
    services.version = 123;
    services.versionString = "1.2.3";
    services.branch = "x86-64";
    EXPECT_EQ(services.GetProblemReporter(), nullptr);
    EXPECT_EQ(services.GetFileSystem(), nullptr);
    EXPECT_EQ(services.GetVersion(), 123);
    EXPECT_STREQ(services.GetVersionString(), "1.2.3");
    EXPECT_STREQ(services.GetBranch(), "x86-64");

    StandIn::ClearCallLog();
    // A report goes to two places, the reporter's own list and the shared call log, and both are
    // checked.
    services.reporter.ReportProblem("readonly_file", 1, "'cfg/config.cfg' is not writable!");
    ASSERT_EQ(services.reporter.problems.size(), 1u);
    EXPECT_EQ(services.reporter.problems[0].id, "readonly_file");
    EXPECT_EQ(StandIn::CallLog().back(), "problems.ReportProblem(readonly_file,1,'cfg/config.cfg' is not writable!)");

    StandIn::MenuHost host;
    host.RunFrame();
    host.RunFrame();
    EXPECT_EQ(host.frames, 2);

    StandIn::Globals globals;
    globals.interval_per_tick = 0.5f;
    globals.Advance(0.75f);
    globals.Advance(0.75f);
    EXPECT_FLOAT_EQ(globals.realtime, 1.5f);
    EXPECT_FLOAT_EQ(globals.absoluteframetime, 0.75f);
    // Two steps of 0.75 make 1.5 seconds, or 3 ticks of 0.5. Each step alone is 1.5 ticks, so
    // rounding each one down would give only 2.
    EXPECT_EQ(globals.tickcount, 3);
}
} // namespace
