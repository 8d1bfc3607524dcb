// Server entries from Steam's server records.
#include "serverlist/ServerEntry.h"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace
{
// Decimal digits of an unsigned value; returns the new end.
char* PutDecimal(char* out, uint32_t value)
{
    char digits[10];
    int count = 0;
    // The loop runs at least once, so 0 still gives one digit. Digits come lowest first: 205 is
    // stored as 5, 0, 2 and copied out in reverse.
    do
    {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (count)
        *out++ = digits[--count];
    return out;
}
} // namespace

size_t FormatServerAddress(char* out, uint32_t ipHostOrder, int port)
{
    char* end = out;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        end = PutDecimal(end, (ipHostOrder >> shift) & 0xFF);
        *end++ = shift ? '.' : ':';
    }
    if (port < 0)
    {
        *end++ = '-';
        // Negating as unsigned is defined even for the smallest int, which has no positive
        // counterpart.
        end = PutDecimal(end, 0u - uint32_t(port));
    }
    else
        end = PutDecimal(end, uint32_t(port));
    return size_t(end - out);
}

std::string ServerAddressText(uint32_t ipHostOrder, int port)
{
    char text[24];
    return std::string(text, FormatServerAddress(text, ipHostOrder, port));
}

namespace
{
bool StartsWith(std::string_view text, size_t at, std::string_view word)
{
    // at must not exceed text.size(), or the unsigned subtraction would wrap to a huge length.
    return text.size() - at >= word.size() && std::memcmp(text.data() + at, word.data(), word.size()) == 0;
}

bool IsTagSeparator(char c)
{
    return c == ' ' || c == ',' || c == ';';
}

// The value behind a key that ends just before at.
std::string_view ValueAt(std::string_view tags, size_t at)
{
    size_t end = at;
    while (end < tags.size() && !IsTagSeparator(tags[end]))
        ++end;
    return tags.substr(at, end - at);
}
} // namespace

std::string_view ServerTagValue(std::string_view tags, std::string_view key)
{
    // An empty key is refused because find would match it at position 0.
    if (key.empty())
        return std::string_view();
    const size_t at = tags.find(key);
    if (at == std::string_view::npos)
        return std::string_view();
    return ValueAt(tags, at + key.size());
}


// Collects the tags in one pass, and the first occurrence of each key wins. "gm:sandbox gmc:rp"
// gives gamemode "sandbox" and category "rp". The values are views into tags, whose characters
// must outlive the result.
ServerTags ScanServerTags(std::string_view tags)
{
    ServerTags found;
    bool gm = false, gmws = false, gmc = false, ver = false, loc = false;
    for (size_t i = 0; i < tags.size(); ++i)
    {
        switch (tags[i])
        {
        case 'g':
            // The colon is part of each word, so "gmws:" and "gmc:" are not mistaken for "gm:".
            if (!gm && StartsWith(tags, i, "gm:"))
                gm = true, found.gamemode = ValueAt(tags, i + 3);
            else if (!gmws && StartsWith(tags, i, "gmws:"))
                gmws = true, found.workshopId = ValueAt(tags, i + 5);
            else if (!gmc && StartsWith(tags, i, "gmc:"))
                gmc = true, found.category = ValueAt(tags, i + 4);
            break;
        case 'v':
            if (!ver && StartsWith(tags, i, "ver:"))
                ver = true, found.versionTag = ValueAt(tags, i + 4);
            break;
        case 'l':
            if (!loc && StartsWith(tags, i, "loc:"))
                loc = true, found.location = ValueAt(tags, i + 4);
            break;
        case 'h':
            if (!found.relay && StartsWith(tags, i, "hltv:1"))
                found.relay = true;
            break;
        default:
            break;
        }
    }
    return found;
}

bool IsPlainGameDescription(std::string_view description)
{
    static const auto unplain = [] {
        std::array<bool, 256> table{};
        // The cast keeps bytes such as 0xC2, negative where char is signed, from indexing before
        // the table.
        for (char c : kUnplainBytes)
            table[uint8_t(c)] = true;
        return table;
    }();
    // Length is counted in bytes, and both 3 and 32 are accepted.
    if (description.size() < 3 || description.size() > 32)
        return false;
    for (char c : description)
        if (unplain[uint8_t(c)])
            return false;
    return true;
}

bool IsLoggedInGameServerId(uint64_t steamId)
{
    // The type is the four bits from bit 52 up, and the universe is the top eight.
    // 0x0130000000000001 has type 3 and universe 1 and passes, as its low 32 bits are not zero.
    const unsigned type = unsigned(steamId >> 52) & 0xF;
    const unsigned universe = unsigned(steamId >> 56);
    return type == 3 && universe >= 1 && universe <= 4 && uint32_t(steamId) != 0;
}

bool IsValidServerSteamId(uint64_t steamId)
{
    const unsigned type = unsigned(steamId >> 52) & 0xF;
    const unsigned universe = unsigned(steamId >> 56);
    // Wider than IsLoggedInGameServerId: types 1 to 10 pass, not just 3.
    return type >= 1 && type <= 10 && universe >= 1 && universe <= 4 && uint32_t(steamId) != 0;
}

bool IsRelayServer(const gameserveritem_t& server)
{
    return FieldText(server.m_szGameTags).find("hltv:1") != std::string_view::npos;
}

void MakeServerEntry(const gameserveritem_t& server, ServerEntry& entry)
{
    const ServerTags tags = ScanServerTags(FieldText(server.m_szGameTags));
    char address[24];
    // This view points into the local buffer, so it is good only until the function returns.
    const std::string_view addressText(
        address, FormatServerAddress(address, server.m_NetAdr.GetIP(), server.m_NetAdr.GetConnectionPort()));
    entry.ping = server.m_nPing;
    entry.address.Assign(addressText);
    const std::string_view name = FieldText(server.m_szServerName);
    // A server without a name is listed under its address.
    entry.name.Assign(name.empty() ? addressText : name);
    const std::string_view gamemode = tags.gamemode;
    entry.gamemode.Assign(gamemode);
    const std::string_view description = FieldText(server.m_szGameDescription);
    // A description that is not plain gives way to the gamemode tag, which may be empty.
    entry.description.Assign(IsPlainGameDescription(description) ? description : gamemode);
    entry.map.Assign(FieldText(server.m_szMap));
    // Reported counts are forced into range: 300 players become 128, and a maximum of 0 becomes 2.
    entry.players = Clamp(server.m_nPlayers, 0, 128);
    entry.maxPlayers = Clamp(server.m_nMaxPlayers, 2, 128);
    entry.bots = Clamp(server.m_nBotPlayers, 0, 128);
    entry.password = server.m_bPassword;
    entry.lastPlayed = server.m_ulTimeLastPlayed;
    entry.workshopId.Assign(tags.workshopId);
    entry.anonymous = !IsLoggedInGameServerId(server.m_steamID.ConvertToUint64());
    entry.version = server.m_nServerVersion;
    entry.versionTag.Assign(tags.versionTag);
    // Keeps at most five bytes; starting at 0, substr is valid for an empty location too.
    entry.location.Assign(tags.location.substr(0, 5));
    entry.category.Assign(tags.category);
}

ServerEntry MakeServerEntry(const gameserveritem_t& server)
{
    ServerEntry entry;
    MakeServerEntry(server, entry);
    return entry;
}
