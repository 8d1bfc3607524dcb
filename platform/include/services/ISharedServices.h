// The product's host services handed to the module at Init.
#pragma once

class ILuaStateService;
class IProblemReporter;
class IFileSystem;
class IHtmlSystem;
class IMediaServices;
class IMotionSensor;
class ISteamHTTP;
class ISteamRemoteStorage;
class ISteamUtils;
class ISteamUser;
class ISteamFriends;
class ISteamUGC;

class ISharedServices
{
public:
    virtual ILuaStateService* GetLuaStateService() = 0;
    // Null when the host has no reporter.
    virtual IProblemReporter* GetProblemReporter() = 0;
    // The engine file system (the same object the factory hands out).
    virtual IFileSystem* GetFileSystem() = 0;
    virtual IHtmlSystem* GetHtmlSystem() = 0;
    virtual IMediaServices* GetMaterialServices() = 0;
    virtual IMotionSensor* GetMotionSensor() = 0;
    virtual ISteamHTTP* GetSteamHTTP() = 0;
    virtual ISteamRemoteStorage* GetSteamRemoteStorage() = 0;
    virtual ISteamUtils* GetSteamUtils() = 0;
    virtual ISteamUser* GetSteamUser() = 0;
    virtual ISteamFriends* GetSteamFriends() = 0;
    virtual ISteamUGC* GetSteamUGC() = 0;
    // Absolute path of the game folder behind the path id "MOD".
    virtual const char* GetBaseDirectory() = 0;
    virtual int GetVersion() = 0;
    virtual const char* GetVersionString() = 0;
    virtual const char* GetBranch() = 0;

protected:
    ~ISharedServices() = default;
};
