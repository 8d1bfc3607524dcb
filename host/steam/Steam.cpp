// The stand-in Steam client library: callback and call-result dispatch on the
// pumping thread, and the local user.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "standin/Steam.h"
#include "standin/SteamHTTP.h"
#include "steam/steam_api.h"

// Queues Steam results and broadcasts from any thread and delivers them on the thread that calls
// RunCallbacks. CompleteCall and PostCallback copy their data into a queue; the pump matches a
// call result to its single receiver by call number, and a broadcast to the receivers registered
// for its callback number. The shared dispatcher state sits behind one mutex, which is released
// while a receiver runs. The user object and the HTTP interface pointer are plain globals outside
// that mutex.
struct SteamCallbackAccess
{
    static void SetRegistered(CCallbackBase* base, bool registered) { base->m_bRegistered = registered; }
    static void SetKind(CCallbackBase* base, int iCallback) { base->m_iCallback = iCallback; }
};

namespace
{
// Owns a copy of the data, so the sender's buffer may go away after queueing. A call result is
// routed by call and a broadcast by iCallback; the other field holds a filler.
struct Delivery
{
    bool isCallResult;
    SteamAPICall_t call;
    int iCallback;
    bool ioFailure;
    std::vector<unsigned char> data;
};

struct Dispatcher
{
    // Recursive because SteamAPI_RegisterCallback calls SteamAPI_UnregisterCallback while it holds
    // the lock.
    std::recursive_mutex mutex;
    SteamAPICall_t nextCall = 1;
    // One receiver per call, held without ownership, so a receiver must unregister before it is
    // destroyed.
    std::map<SteamAPICall_t, CCallbackBase*> callResults;
    struct Registration
    {
        int iCallback;
        CCallbackBase* receiver;
        uint64_t serial;  // tells a new registration at a reused address from the old one
    };
    std::vector<Registration> callbacks;  // in registration order
    uint64_t nextSerial = 1;
    std::deque<Delivery> queue;
    std::vector<std::string> log;
};

Dispatcher& D()
{
    // Never destroyed, so receivers that unregister from static destructors still find a live
    // dispatcher.
    static Dispatcher* dispatcher = new Dispatcher;
    return *dispatcher;
}

class SteamUserStandIn final : public ISteamUser
{
public:
    CSteamID GetSteamID() override { return CSteamID(id); }
    bool BLoggedOn() override { return loggedOn; }

    uint64_t id = 76561198000000001ull;
    bool loggedOn = true;
    bool available = true;
};

SteamUserStandIn g_SteamUser;

ISteamHTTP* g_pSteamHTTP = &StandIn::Steam::ScriptedSteamHTTP();
} // namespace

void SteamAPI_RegisterCallback(CCallbackBase* callback, int iCallback)
{
    if (!callback)
        return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    // Registering again moves the receiver to the back of the list with a new serial, so it has
    // one entry at most and is not run twice for one broadcast.
    SteamAPI_UnregisterCallback(callback);
    SteamCallbackAccess::SetKind(callback, iCallback);
    SteamCallbackAccess::SetRegistered(callback, true);
    D().callbacks.push_back({iCallback, callback, D().nextSerial++});
    D().log.push_back("RegisterCallback(" + std::to_string(iCallback) + ")");
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    auto& list = D().callbacks;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.receiver == callback; });
    if (it == list.end())
        return;
    D().log.push_back("UnregisterCallback(" + std::to_string(it->iCallback) + ")");
    list.erase(it);
    SteamCallbackAccess::SetRegistered(callback, false);
}

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (!callback || call == k_uAPICallInvalid)
        return;
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    // The call may already sit completed in the queue. The receiver is looked up at delivery, so
    // registering at any time before that is enough.
    D().callResults[call] = callback;
    SteamCallbackAccess::SetRegistered(callback, true);
    D().log.push_back("RegisterCallResult(" + std::to_string(call) + "," + std::to_string(callback->GetICallback()) + ")");
}

void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    auto it = D().callResults.find(call);
    // Only the receiver that holds the call can end the registration; otherwise nothing changes
    // and nothing is logged.
    if (it == D().callResults.end() || it->second != callback)
        return;
    D().callResults.erase(it);
    SteamCallbackAccess::SetRegistered(callback, false);
    D().log.push_back("UnregisterCallResult(" + std::to_string(call) + ")");
}

void SteamAPI_RunCallbacks()
{
    StandIn::Steam::RunCallbacks();
}

ISteamUser* SteamUser()
{
    return g_SteamUser.available ? &g_SteamUser : nullptr;
}

ISteamHTTP* SteamHTTP()
{
    return g_pSteamHTTP;
}

namespace StandIn
{
namespace Steam
{
SteamAPICall_t NewCall()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().nextCall++;
}

// Only queues the result; the receiver runs from RunCallbacks, never inside this call.
void CompleteCall(SteamAPICall_t call, const void* data, size_t size, bool ioFailure)
{
    Delivery d{true, call, 0, ioFailure, {}};
    if (data && size)
        d.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().queue.push_back(std::move(d));
}

void PostCallback(int iCallback, const void* data, size_t size)
{
    Delivery d{false, k_uAPICallInvalid, iCallback, false, {}};
    if (data && size)
        d.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().queue.push_back(std::move(d));
}

// Returns how many times a receiver ran: a broadcast that reaches three receivers adds 3, a
// dropped call result adds nothing.
int RunCallbacks()
{
    // Receivers run without the lock, so a worker thread that completes a
    // call meanwhile never waits on a script.
    std::unique_lock<std::recursive_mutex> lock(D().mutex);
    int delivered = 0;
    // Only what was queued before this pump; handlers may queue more.
    size_t count = D().queue.size();
    // With two items queued and a handler adding a third, this pump handles two. The empty test
    // covers a handler that calls Reset or pumps again and so drains the queue early.
    for (size_t i = 0; i < count && !D().queue.empty(); ++i)
    {
        Delivery d = std::move(D().queue.front());
        D().queue.pop_front();
        // Receivers read at most their declared size; keep the block at least that large.
        if (d.isCallResult)
        {
            auto it = D().callResults.find(d.call);
            if (it == D().callResults.end())
            {
                // A result without a registered receiver is discarded, not kept for a later
                // registration.
                D().log.push_back("Drop(" + std::to_string(d.call) + ")");
                continue;
            }
            D().log.push_back("Deliver(" + std::to_string(d.call) + ")");
            CCallbackBase* receiver = it->second;
            // The registration ends before the receiver runs, so it may free itself.
            D().callResults.erase(it);
            SteamCallbackAccess::SetRegistered(receiver, false);
            // Added bytes are zero: 4 bytes of data for a receiver that declares 16 arrive with 12
            // zeros behind them. A negative declared size counts as 0.
            size_t need = size_t(std::max(receiver->GetCallbackSizeBytes(), 0));
            if (d.data.size() < need)
                d.data.resize(need);
            // This frees the recursive mutex only if it is held once, so RunCallbacks must not be
            // called with it already locked.
            lock.unlock();
            receiver->Run(d.data.data(), d.ioFailure, d.call);
            lock.lock();
            ++delivered;
        }
        else
        {
            // Those registered when the broadcast is delivered; receivers
            // registered by a handler wait for the next broadcast.
            std::vector<Dispatcher::Registration> receivers;
            // Copied because handlers may register or unregister while the lock is released, which
            // could invalidate iterators into the live list.
            for (const auto& entry : D().callbacks)
                if (entry.iCallback == d.iCallback)
                    receivers.push_back(entry);
            // Logs the number selected, which exceeds the number run if a handler unregisters a
            // later receiver.
            D().log.push_back("Broadcast(" + std::to_string(d.iCallback) + "," + std::to_string(receivers.size()) + ")");
            for (const Dispatcher::Registration& registration : receivers)
            {
                // Skip receivers that an earlier one unregistered or freed.
                auto& list = D().callbacks;
                bool still = std::any_of(list.begin(), list.end(),
                                         [&](const auto& e) { return e.serial == registration.serial; });
                if (!still)
                    continue;
                CCallbackBase* receiver = registration.receiver;
                // A fresh copy for each receiver, so changes one makes to the block do not reach
                // the next.
                std::vector<unsigned char> block = d.data;
                size_t need = size_t(std::max(receiver->GetCallbackSizeBytes(), 0));
                if (block.size() < need)
                    block.resize(need);
                lock.unlock();
                receiver->Run(block.data());
                lock.lock();
                ++delivered;
            }
        }
    }
    return delivered;
}

bool IsCallRegistered(SteamAPICall_t call)
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().callResults.count(call) != 0;
}

int RegisteredCallResultCount()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return int(D().callResults.size());
}

int RegisteredCallbackCount(int iCallback)
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return int(std::count_if(D().callbacks.begin(), D().callbacks.end(),
                             [&](const auto& e) { return e.iCallback == iCallback; }));
}

int LiveRegistrationCount()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return int(D().callResults.size() + D().callbacks.size());
}

std::vector<std::string> DispatchLog()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return D().log;
}

void ClearDispatchLog()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    D().log.clear();
}

int QueuedCount()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    return int(D().queue.size());
}

void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(D().mutex);
    // Clears the flags through the stored pointers, so each registered receiver must still be
    // alive.
    for (auto& entry : D().callResults)
        SteamCallbackAccess::SetRegistered(entry.second, false);
    for (auto& entry : D().callbacks)
        SteamCallbackAccess::SetRegistered(entry.receiver, false);
    // The log and both counters stay, so call numbers are not reused after a reset. The user
    // settings stay too.
    D().callResults.clear();
    D().callbacks.clear();
    D().queue.clear();
}

void SetSteamHTTP(ISteamHTTP* http)
{
    // Stored, not owned: the object must outlive its use, and null makes SteamHTTP() return null.
    g_pSteamHTTP = http;
}

void SetSteamID(uint64_t id)
{
    g_SteamUser.id = id;
}

void SetUserAvailable(bool available)
{
    g_SteamUser.available = available;
}

void SetLoggedOn(bool loggedOn)
{
    g_SteamUser.loggedOn = loggedOn;
}
} // namespace Steam
} // namespace StandIn
