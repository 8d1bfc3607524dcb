// What the server browser tells scripts about one server, made from Steam's
// record of it. Plain logic: the record's texts come from the server itself
// and are read only within their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct gameserveritem_t;

// A text of at most N bytes held in place (entries are made for every
// server of a list, so they allocate nothing).
template <size_t N>
class EntryText
{
public:
    void Assign(std::string_view text)
    {
        m_nSize = text.size() < N ? text.size() : N;
        if (m_nSize)
            std::memcpy(m_Bytes, text.data(), m_nSize);
    }
    std::string_view View() const { return std::string_view(m_Bytes, m_nSize); }
    const char* Data() const { return m_Bytes; }
    size_t Size() const { return m_nSize; }
    bool Empty() const { return m_nSize == 0; }

private:
    char m_Bytes[N];
    size_t m_nSize = 0;
};

// Longest texts: a record's name field, its tags field, an address.
constexpr size_t kEntryNameBytes = 64;
constexpr size_t kEntryTagBytes = 128;

struct ServerEntry
{
    int ping = 0;
    EntryText<kEntryNameBytes> name;        // the address text when the server gives none
    EntryText<kEntryTagBytes> description;  // the game description, or the gamemode tag
    EntryText<32> map;
    int players = 0;                        // 0..128
    int maxPlayers = 0;                     // 2..128
    int bots = 0;                           // 0..128
    bool password = false;
    uint32_t lastPlayed = 0;
    EntryText<24> address;                  // "a.b.c.d:port" with the connection port
    EntryText<kEntryTagBytes> gamemode;     // tag "gm:"
    EntryText<kEntryTagBytes> workshopId;   // tag "gmws:"
    bool anonymous = true;
    int version = 0;
    EntryText<kEntryTagBytes> versionTag;   // tag "ver:"
    EntryText<5> location;                  // tag "loc:", at most 5 characters
    EntryText<kEntryTagBytes> category;     // tag "gmc:"
};

// The text of a fixed-size field: up to its terminator or its end.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    const void* end = std::memchr(field, 0, N);
    return std::string_view(field, end ? size_t(static_cast<const char*>(end) - field) : N);
}

// "a.b.c.d:port", the most significant byte first.
std::string ServerAddressText(uint32_t ipHostOrder, int port);
// The same into a buffer of at least 24 bytes; returns the length.
size_t FormatServerAddress(char* out, uint32_t ipHostOrder, int port);

// The value after the first occurrence of key anywhere in the tags, up to
// the next space, comma or semicolon; "" when the key is missing. The value
// is a part of tags.
std::string_view ServerTagValue(std::string_view tags, std::string_view key);

// The tags a server entry reads, found in one pass over the tags text: each
// value as ServerTagValue gives it, and whether the text holds "hltv:1".
struct ServerTags
{
    std::string_view gamemode;      // "gm:"
    std::string_view workshopId;    // "gmws:"
    std::string_view versionTag;    // "ver:"
    std::string_view location;      // "loc:" (whole; entries cut it to 5)
    std::string_view category;      // "gmc:"
    bool relay = false;
};
ServerTags ScanServerTags(std::string_view tags);

// A game description shown as it is: 3 to 32 bytes, none of them one that
// marks a made-up description.
bool IsPlainGameDescription(std::string_view description);

// Account type 3 (game server), universe 1 to 4 and a non-zero account.
bool IsLoggedInGameServerId(uint64_t steamId);
// A Steam id that names one account: universe 1 to 4, account type 1 to 10
// and a non-zero account number.
bool IsValidServerSteamId(uint64_t steamId);

// Servers whose tags hold this are relays, never listed.
bool IsRelayServer(const gameserveritem_t& server);

ServerEntry MakeServerEntry(const gameserveritem_t& server);
// The same into an entry that already exists.
void MakeServerEntry(const gameserveritem_t& server, ServerEntry& entry);
