// What game servers and scripts hand the server browser: any bytes as an
// address text (parsed with and without names; a parsed address reads back
// from its own text), and any bytes as a server record whose texts need not
// be terminated (the entry stays within its fields, its clamps and its tag
// rules).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "serverlist/ServerEntry.h"
#include "standin/Tier0Control.h"
#include "steam/isteammatchmaking.h"
#include "tier1/netadr.h"

namespace
{
// Name lookups answer from the runtime's (empty) table; nothing reads their log.
const bool g_Quiet = (StandIn::SetCallLogging(false), true);

// Carves the input into values from front to back. A read advances by at most what is left, so
// m_nAt never passes m_nSize and the subtractions cannot wrap; once the input runs out, reads give
// zeros.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}

    // A short tail fills only the first bytes of the value: with 3 bytes left, a uint32_t takes
    // those three and its fourth stays zero.
    template <class T>
    T Number()
    {
        T value{};
        const size_t n = std::min(sizeof(T), m_nSize - m_nAt);
        std::memcpy(&value, m_pData + m_nAt, n);
        m_nAt += n;
        return value;
    }
    // Adds no terminator: when N or more bytes remain, the whole array is input and may hold no
    // zero byte.
    template <size_t N>
    void Field(char (&field)[N])
    {
        const size_t n = std::min(N, m_nSize - m_nAt);
        std::memset(field, 0, N);
        std::memcpy(field, m_pData + m_nAt, n);
        m_nAt += n;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};

// A refused text must leave the address with null type, IP and port; an accepted one must have a
// type.
void CheckAddress(const std::string& text, bool names)
{
    NetAddress address;
    const bool parsed = address.SetFromString(text.c_str(), names);
    if (!parsed)
    {
        if (address.GetType() != NA_NULL || address.GetIPHostByteOrder() != 0 || address.GetPort() != 0)
            abort();
        return;
    }
    if (address.GetType() == NA_NULL)
        abort();
    // The address's own text is read back with names off, so it has to parse without a lookup.
    NetAddress again;
    if (address.GetType() == NA_IP &&
        (!again.SetFromString(address.ToString().c_str(), false) ||
         again.GetIPHostByteOrder() != address.GetIPHostByteOrder() || again.GetPort() != address.GetPort()))
        abort();
    // A port can only come from the text, so without a colon it must be zero.
    if (text.find(':') == std::string::npos && address.GetPort() != 0)
        abort();
}

bool HasSeparator(std::string_view value)
{
    return value.find_first_of(" ,;") != std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, strnlen(bytes, size));
    CheckAddress(text, false);
    CheckAddress(text, true);

    // Reading starts again at the first byte, so the same input serves as text and as record. The
    // order of the reads fixes which bytes feed which field: ip takes bytes 0 to 3, port 4 and 5,
    // queryPort 6 and 7. Moving a read changes what saved inputs mean.
    Reader in(data, size);
    gameserveritem_t server;
    const uint32_t ip = in.Number<uint32_t>();
    const uint16_t port = in.Number<uint16_t>();
    const uint16_t queryPort = in.Number<uint16_t>();
    server.m_NetAdr.Init(ip, queryPort, port);
    server.m_nPing = in.Number<int>();
    server.m_bHadSuccessfulResponse = in.Number<uint8_t>() & 1;
    server.m_nPlayers = in.Number<int>();
    server.m_nMaxPlayers = in.Number<int>();
    server.m_nBotPlayers = in.Number<int>();
    server.m_bPassword = in.Number<uint8_t>() & 1;
    server.m_steamID = CSteamID(in.Number<uint64_t>());
    in.Field(server.m_szGameTags);
    in.Field(server.m_szGameDescription);
    in.Field(server.m_szServerName);
    in.Field(server.m_szMap);

    const ServerEntry entry = MakeServerEntry(server);
    // The raw counts can be any int, negative ones included, so these ranges hold only if the
    // entry clamps them.
    if (entry.players < 0 || entry.players > 128 || entry.maxPlayers < 2 || entry.maxPlayers > 128 || entry.bots < 0 ||
        entry.bots > 128)
        abort();
    // An empty server name is replaced by the address text, so an entry always has a name to show.
    if (entry.name.Empty() || entry.name.View() != (FieldText(server.m_szServerName).empty()
                                                        ? entry.address.View()
                                                        : FieldText(server.m_szServerName)) ||
        entry.map.View() != FieldText(server.m_szMap))
        abort();
    if (!IsPlainGameDescription(entry.description.View()) && entry.description.View() != entry.gamemode.View())
        abort();
    const std::string_view tags = FieldText(server.m_szGameTags);
    // A tag value must occur in the tag text itself; one that is made up or joined from pieces
    // fails here.
    for (std::string_view tag : {entry.gamemode.View(), entry.workshopId.View(), entry.versionTag.View(),
                                 entry.location.View(), entry.category.View()})
        if (HasSeparator(tag) || (!tag.empty() && tags.find(tag) == std::string_view::npos))
            abort();
    // The combined scan must match separate lookups by prefix. The relay mark is a plain substring
    // search, so "hltv:10" counts too.
    const ServerTags scanned = ScanServerTags(tags);
    if (scanned.gamemode != ServerTagValue(tags, "gm:") || scanned.workshopId != ServerTagValue(tags, "gmws:") ||
        scanned.versionTag != ServerTagValue(tags, "ver:") || scanned.location != ServerTagValue(tags, "loc:") ||
        scanned.category != ServerTagValue(tags, "gmc:") ||
        scanned.relay != (tags.find("hltv:1") != std::string_view::npos) || scanned.relay != IsRelayServer(server))
        abort();
    // The location keeps at most five characters: a value of "abcdef" becomes "abcde".
    if (entry.location.Size() > 5 || entry.location.View() != ServerTagValue(tags, "loc:").substr(0, 5))
        abort();
    if (entry.address.View() != ServerAddressText(ip, port))
        abort();
    return 0;
}
