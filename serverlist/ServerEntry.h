// What the server browser tells scripts about one server, made from Steam's
// record of it. Plain logic: the record's texts come from the server itself
// and are read only within their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct gameserveritem_t;

struct ServerEntry
{
    int ping = 0;
    std::string name;           // the address text when the server gives none
    std::string description;    // the game description, or the gamemode tag
    std::string map;
    int players = 0;            // 0..128
    int maxPlayers = 0;         // 2..128
    int bots = 0;               // 0..128
    bool password = false;
    uint32_t lastPlayed = 0;
    std::string address;        // "a.b.c.d:port" with the connection port
    std::string gamemode;       // tag "gm:"
    std::string workshopId;     // tag "gmws:"
    bool anonymous = true;
    int version = 0;
    std::string versionTag;     // tag "ver:"
    std::string location;       // tag "loc:", at most 5 characters
    std::string category;       // tag "gmc:"
};

// The text of a fixed-size field: up to its terminator or its end.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    size_t length = 0;
    while (length < N && field[length])
        ++length;
    return std::string_view(field, length);
}

// "a.b.c.d:port", the most significant byte first.
std::string ServerAddressText(uint32_t ipHostOrder, int port);

// The value after the first occurrence of key anywhere in the tags, up to
// the next space, comma or semicolon; "" when the key is missing.
std::string ServerTagValue(std::string_view tags, std::string_view key);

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
