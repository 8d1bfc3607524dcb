// The Steamworks client API: callbacks (broadcast results of a kind) and call
// results (the answer to one asynchronous call), both delivered on the main
// thread by the Steam pump (SteamAPI_RunCallbacks). Each Steam interface the
// module uses has its own header (isteam<name>.h: the interface, its records
// with their k_iCallback ids, and its context accessor), included here.
#pragma once

#include <cstddef>

#include "steam/isteamfriends.h"
#include "steam/isteamhttp.h"
#include "steam/isteammatchmaking.h"
#include "steam/isteamremotestorage.h"
#include "steam/isteamugc.h"
#include "steam/isteamuser.h"
#include "steam/isteamuserstats.h"
#include "steam/isteamutils.h"
#include "steam/steamtypes.h"

// The receiver of a callback or call result. One object is registered at most
// once; it may unregister or destroy itself from inside Run.
class CCallbackBase
{
public:
    CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;

    // A callback: the result block of its kind.
    virtual void Run(void* param) = 0;
    // A call result: its block, whether Steam failed to deliver it, and the call.
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    int GetICallback() const { return m_iCallback; }
    bool IsRegistered() const { return m_bRegistered; }

protected:
    ~CCallbackBase() = default;

    int m_iCallback = 0;
    bool m_bRegistered = false;
    friend struct SteamCallbackAccess;
};

// Registration with the dispatcher (libsteam_api.so).
S_API void SteamAPI_RegisterCallback(CCallbackBase* callback, int iCallback);
S_API void SteamAPI_UnregisterCallback(CCallbackBase* callback);
S_API void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
S_API void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
// Delivers everything that completed since the last pump.
S_API void SteamAPI_RunCallbacks();

// The answer to one call, delivered to obj->func(result, ioFailure).
template <class T, class P>
class CCallResult final : private CCallbackBase
{
public:
    typedef void (T::*Func)(P* result, bool ioFailure);

    CCallResult() { m_iCallback = P::k_iCallback; }
    ~CCallResult() { Cancel(); }

    void Set(SteamAPICall_t call, T* obj, Func func)
    {
        Cancel();
        m_hAPICall = call;
        m_pObj = obj;
        m_Func = func;
        if (call != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, call);
    }
    bool IsActive() const { return m_hAPICall != k_uAPICallInvalid; }
    void Cancel()
    {
        if (m_hAPICall != k_uAPICallInvalid)
        {
            SteamAPI_UnregisterCallResult(this, m_hAPICall);
            m_hAPICall = k_uAPICallInvalid;
        }
    }
    SteamAPICall_t Call() const { return m_hAPICall; }

private:
    void Run(void* param) override
    {
        m_hAPICall = k_uAPICallInvalid;
        (m_pObj->*m_Func)(static_cast<P*>(param), false);
    }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override
    {
        if (call != m_hAPICall)
            return;
        m_hAPICall = k_uAPICallInvalid;  // the dispatcher has dropped the registration
        (m_pObj->*m_Func)(static_cast<P*>(param), ioFailure);
    }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

    SteamAPICall_t m_hAPICall = k_uAPICallInvalid;
    T* m_pObj = nullptr;
    Func m_Func = nullptr;
};

// A callback of kind P, delivered to obj->func(result) while registered.
template <class T, class P>
class CCallback final : private CCallbackBase
{
public:
    typedef void (T::*Func)(P* result);

    CCallback(T* obj, Func func) : m_pObj(obj), m_Func(func) { Register(obj, func); }
    ~CCallback() { Unregister(); }

    void Register(T* obj, Func func)
    {
        Unregister();
        m_pObj = obj;
        m_Func = func;
        if (obj && func)
            SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    void Unregister()
    {
        if (IsRegistered())
            SteamAPI_UnregisterCallback(this);
    }
    using CCallbackBase::IsRegistered;

private:
    void Run(void* param) override { (m_pObj->*m_Func)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { (m_pObj->*m_Func)(static_cast<P*>(param)); }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

    T* m_pObj;
    Func m_Func;
};
