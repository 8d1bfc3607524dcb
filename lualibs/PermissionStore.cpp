// Per-server permissions and their file image.
#include "lualibs/PermissionStore.h"

#include <cstring>

#include "tier1/utlbuffer.h"

namespace
{
// Turns permission names into bit numbers and masks into name lists, and keeps two maps from
// address to mask. Bit n of a mask belongs to the permission numbered n, which is also its index
// in this table, so the order here must follow the enum. Load and Save touch the permanent map
// only, while a bit set in either map is enough for IsGranted.
const char* const kPermissionNames[] = {"connect",    "voicerecord", "workshopdownload", "javascript",
                                        "escapemenu", "filewrite",   "motionsensor"};

// Longest address kept from the file, with its terminator.
constexpr int kAddressLimit = 256;
} // namespace

Permission PermissionFromName(const char* name)
{
    if (!name)
        return Permission_Invalid;
    if (strcmp(name, "connect") == 0)
        return Permission_Connect;
    if (strcmp(name, "voicerecord") == 0)
        return Permission_VoiceRecord;
    if (strcmp(name, "motionsensor") == 0)
        return Permission_MotionSensor;
    return Permission_Invalid;
}

std::string PermissionListing(uint32_t mask)
{
    std::string text;
    // Mask 65 has bits 0 and 6 set and gives "connect,motionsensor"; bits above 6 have no name and
    // are passed over.
    for (int bit = 0; bit <= Permission_MotionSensor; ++bit)
    {
        if (!(mask & (1u << bit)))
            continue;
        if (!text.empty())
            text += ',';
        text += kPermissionNames[bit];
    }
    return text;
}

void PermissionStore::Load(CUtlBuffer& buffer)
{
    const uint32_t count = buffer.GetUnsignedInt();
    char address[kAddressLimit];
    for (uint32_t i = 0; i < count && buffer.GetBytesRemaining() > 0; ++i)
    {
        buffer.GetString(address, sizeof(address));
        const uint32_t mask = buffer.GetUnsignedInt();
        m_Permanent[address] = mask;
    }
}

void PermissionStore::Save(CUtlBuffer& buffer) const
{
    // The count goes ahead of the entries, so a first pass finds it with the same test the writing
    // loop uses; if the two tests differed, the count would not match the entries.
    uint32_t count = 0;
    for (const auto& entry : m_Permanent)
        if (entry.second != 0 && entry.first != "loopback")
            ++count;
    buffer.PutUnsignedInt(count);
    for (const auto& entry : m_Permanent)
    {
        if (entry.second == 0 || entry.first == "loopback")
            continue;
        buffer.PutString(entry.first.c_str());
        buffer.PutUnsignedInt(entry.second);
    }
}

bool PermissionStore::IsGranted(const std::string& address, Permission id) const
{
    const uint32_t bit = 1u << id;
    auto permanent = m_Permanent.find(address);
    auto temporary = m_Temporary.find(address);
    return (permanent != m_Permanent.end() && (permanent->second & bit)) ||
           (temporary != m_Temporary.end() && (temporary->second & bit));
}

void PermissionStore::Grant(const std::string& address, Permission id, bool temporary)
{
    (temporary ? m_Temporary : m_Permanent)[address] |= 1u << id;
}

void PermissionStore::Revoke(const std::string& address, Permission id)
{
    // Indexing adds an entry with mask 0 for an address not yet known; Save leaves those out.
    m_Temporary[address] &= ~(1u << id);
    m_Permanent[address] &= ~(1u << id);
}
