// The engine's client interface, "VEngineClient015".
#pragma once

#include <cstdint>

#include "inputsystem/ButtonCode.h"

#define VENGINE_CLIENT_INTERFACE_VERSION "VEngineClient015"

class IAchievementManager;

// The connection to a game server.
class INetChannelInfo
{
public:
    // "a.b.c.d:port", or "loopback".
    virtual const char* GetAddress() const = 0;
    // The channel to a server running in this process.
    virtual bool IsLoopback() const = 0;

protected:
    ~INetChannelInfo() = default;
};

class IEngineClient
{
public:
    virtual const char* GetNetworkVersionString() = 0;
    virtual bool IsInGame() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsHostingGame() = 0;
    // The loaded map ("maps/name.bsp"), "" in the menu.
    virtual const char* GetLevelName() = 0;
    // Queues a command line in the engine's command buffer.
    virtual void ExecuteClientCommand(const char* commandLine) = 0;
    // As ExecuteClientCommand, bypassing the engine's client restrictions.
    virtual void ExecuteClientCommandUnrestricted(const char* commandLine) = 0;
    // Text on one line of the on-screen debug area.
    virtual void PrintDebugLine(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual bool IsActiveApp() = 0;
    virtual bool IsWindowed() = 0;
    virtual void FlashWindow() = 0;
    virtual int GetAppId() = 0;
    virtual IAchievementManager* GetAchievementManager() = 0;
    // The current server connection, null when not connected.
    virtual INetChannelInfo* GetNetChannelInfo() = 0;
    // Key trapping: after StartKeyTrapping the next key press is kept;
    // CheckKeyTrapping answers it once.
    virtual void StartKeyTrapping() = 0;
    virtual bool CheckKeyTrapping(ButtonCode_t& code) = 0;
    virtual const char* GetBindingForKey(ButtonCode_t code) = 0;
    // The key bound to a command containing the binding, or null.
    virtual const char* LookupBinding(const char* binding) = 0;
    virtual const char* LookupBindingExact(const char* binding) = 0;
    virtual bool IsPlayingDemo() = 0;
    virtual bool IsRecordingDemo() = 0;
    virtual int GetDemoPlaybackTick() = 0;
    virtual int GetDemoPlaybackStartTick() = 0;
    virtual float GetDemoPlaybackTimeScale() = 0;
    virtual int GetDemoPlaybackTotalTicks() = 0;

protected:
    ~IEngineClient() = default;
};

using VEngineClient = IEngineClient;
