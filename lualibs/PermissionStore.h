// Per-server permissions: permanent grants (saved in the permissions file)
// and temporary ones (kept for the process), keyed by the server's address.
// Plain logic without script types; the permissions library wraps it.
//
// File image, integers little-endian: a u32 count, then count entries of the
// address with its terminating zero and a u32 mask. The writer leaves out
// entries whose mask is 0 and the address "loopback".
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CUtlBuffer;

enum Permission : int
{
    Permission_Connect = 0,
    Permission_VoiceRecord = 1,
    Permission_WorkshopDownload = 2,
    Permission_JavaScript = 3,
    Permission_EscapeMenu = 4,
    Permission_FileWrite = 5,
    Permission_MotionSensor = 6,
    Permission_Invalid = 8,
};

// "connect", "voicerecord" and "motionsensor" (exactly, case-sensitive);
// anything else is Permission_Invalid.
Permission PermissionFromName(const char* name);

// The names of the set bits 0 to 6 in bit order, joined with ",".
std::string PermissionListing(uint32_t mask);

class PermissionStore
{
public:
    typedef std::map<std::string, uint32_t> Masks;

    // Loads a file image (a binary buffer, read from its get position) on
    // top of the permanent grants (a later duplicate overwrites an earlier
    // one). Stops when the data is used up, whatever the count says; an
    // entry cut short loads with what is there (an address read past the end
    // is empty, a mask 0).
    void Load(CUtlBuffer& buffer);
    // Puts the file image of the permanent grants into a binary buffer.
    void Save(CUtlBuffer& buffer) const;

    bool IsGranted(const std::string& address, Permission id) const;
    void Grant(const std::string& address, Permission id, bool temporary);
    // Clears the bit in both stores (the entries stay, possibly with mask 0).
    void Revoke(const std::string& address, Permission id);

    const Masks& Permanent() const { return m_Permanent; }
    const Masks& Temporary() const { return m_Temporary; }

private:
    Masks m_Permanent;
    Masks m_Temporary;
};
