// Controls of the stand-in Steam client library (libsteam_api.so): the
// dispatcher of callbacks and call results that tests and the host drive,
// and the local user's settings. Module code never uses this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "steam/steamtypes.h"

namespace StandIn
{
namespace Steam
{
// A new call handle (never k_uAPICallInvalid), as a Steam interface returns
// for an asynchronous call.
S_CLASS_API SteamAPICall_t NewCall();
// Queues the result block of a call; it is delivered by the next pump to
// the object registered for the call (if any; otherwise it is dropped).
S_CLASS_API void CompleteCall(SteamAPICall_t call, const void* data, size_t size, bool ioFailure = false);
// Queues a broadcast block of a callback kind for the next pump.
S_CLASS_API void PostCallback(int iCallback, const void* data, size_t size);
// Delivers everything queued (same as SteamAPI_RunCallbacks); returns how
// many deliveries reached a receiver.
S_CLASS_API int RunCallbacks();
// Registrations: whether an object waits for a call, and counts.
S_CLASS_API bool IsCallRegistered(SteamAPICall_t call);
S_CLASS_API int RegisteredCallResultCount();
S_CLASS_API int RegisteredCallbackCount(int iCallback);
S_CLASS_API int QueuedCount();
// Call results and callbacks registered now (0 once everything has ended).
S_CLASS_API int LiveRegistrationCount();
// What the dispatcher did, in order: "RegisterCallResult(<call>,<kind>)",
// "UnregisterCallResult(<call>)", "RegisterCallback(<kind>)",
// "UnregisterCallback(<kind>)", "Deliver(<call>)", "Drop(<call>)" (no receiver)
// and "Broadcast(<kind>,<receivers>)".
S_CLASS_API std::vector<std::string> DispatchLog();
S_CLASS_API void ClearDispatchLog();

// Typed forms of the drivers: complete a call with its record, broadcast a
// callback record, and pump (deliver what is queued, in order).
template <class T>
void Complete(SteamAPICall_t call, const T& record, bool ioFailure = false)
{
    CompleteCall(call, &record, sizeof(record), ioFailure);
}
template <class T>
void Broadcast(const T& record)
{
    PostCallback(T::k_iCallback, &record, sizeof(record));
}
inline int Pump()
{
    return RunCallbacks();
}
// Forgets every registration and queued block.
S_CLASS_API void Reset();

// The local user: its id, and whether SteamUser() answers at all.
S_CLASS_API void SetSteamID(uint64_t id);
S_CLASS_API void SetUserAvailable(bool available);
S_CLASS_API void SetLoggedOn(bool loggedOn);
} // namespace Steam
} // namespace StandIn
