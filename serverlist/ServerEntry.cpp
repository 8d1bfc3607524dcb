// Server entries from Steam's server records.
#include "serverlist/ServerEntry.h"

#include <algorithm>
#include <cstdio>

#include "steam/isteammatchmaking.h"

namespace
{
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// The bytes that mark a description as made up rather than the game's name.
constexpr std::string_view kUnplainBytes = ",./*\\#~`\xC2\xAC{}=+_[]().\"";
} // namespace

std::string ServerAddressText(uint32_t ipHostOrder, int port)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%i", ipHostOrder >> 24, (ipHostOrder >> 16) & 0xFF,
                  (ipHostOrder >> 8) & 0xFF, ipHostOrder & 0xFF, port);
    return text;
}

std::string ServerTagValue(std::string_view tags, std::string_view key)
{
    if (key.empty())
        return std::string();
    const size_t at = tags.find(key);
    if (at == std::string_view::npos)
        return std::string();
    const std::string_view rest = tags.substr(at + key.size());
    return std::string(rest.substr(0, rest.find_first_of(" ,;")));
}

bool IsPlainGameDescription(std::string_view description)
{
    return description.size() >= 3 && description.size() <= 32 &&
           description.find_first_of(kUnplainBytes) == std::string_view::npos;
}

bool IsLoggedInGameServerId(uint64_t steamId)
{
    const unsigned type = unsigned(steamId >> 52) & 0xF;
    const unsigned universe = unsigned(steamId >> 56);
    return type == 3 && universe >= 1 && universe <= 4 && uint32_t(steamId) != 0;
}

bool IsValidServerSteamId(uint64_t steamId)
{
    const unsigned type = unsigned(steamId >> 52) & 0xF;
    const unsigned universe = unsigned(steamId >> 56);
    return type >= 1 && type <= 10 && universe >= 1 && universe <= 4 && uint32_t(steamId) != 0;
}

bool IsRelayServer(const gameserveritem_t& server)
{
    return FieldText(server.m_szGameTags).find("hltv:1") != std::string_view::npos;
}

ServerEntry MakeServerEntry(const gameserveritem_t& server)
{
    ServerEntry entry;
    const std::string_view tags = FieldText(server.m_szGameTags);
    entry.ping = server.m_nPing;
    entry.address = ServerAddressText(server.m_NetAdr.GetIP(), server.m_NetAdr.GetConnectionPort());
    entry.name = FieldText(server.m_szServerName);
    if (entry.name.empty())
        entry.name = entry.address;
    entry.gamemode = ServerTagValue(tags, "gm:");
    const std::string_view description = FieldText(server.m_szGameDescription);
    entry.description = IsPlainGameDescription(description) ? std::string(description) : entry.gamemode;
    entry.map = FieldText(server.m_szMap);
    entry.players = Clamp(server.m_nPlayers, 0, 128);
    entry.maxPlayers = Clamp(server.m_nMaxPlayers, 2, 128);
    entry.bots = Clamp(server.m_nBotPlayers, 0, 128);
    entry.password = server.m_bPassword;
    entry.lastPlayed = server.m_ulTimeLastPlayed;
    entry.workshopId = ServerTagValue(tags, "gmws:");
    entry.anonymous = !IsLoggedInGameServerId(server.m_steamID.ConvertToUint64());
    entry.version = server.m_nServerVersion;
    entry.versionTag = ServerTagValue(tags, "ver:");
    entry.location = ServerTagValue(tags, "loc:").substr(0, 5);
    entry.category = ServerTagValue(tags, "gmc:");
    return entry;
}
