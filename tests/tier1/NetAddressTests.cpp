// The engine's address parser: dotted quads with ports, the loopback names,
// host names only when resolution is allowed (through the runtime's name
// table, never DNS), and everything else refused with a null address.
#include <gtest/gtest.h>

#include <string>

#include "standin/Tier0Control.h"
#include "tier1/netadr.h"

namespace
{
struct Case
{
    const char* text;
    bool resolve;
    bool parses;
    NetAddressType type;
    uint32_t ip;
    uint16_t port;
    bool valid;
};

TEST(NetAddress, ReadsAddressesAndRefusesTheRest)
{
    // The second name resolves to IP 0, which separates a name that was found from an address that
    // can be used.
    StandIn::SetHostNameTable({{"play.example.org", 0x0A000001}, {"zero.example.org", 0}});
    const Case cases[] = {
        {"1.2.3.4:27015", false, true, NA_IP, 0x01020304, 27015, true},
        {"255.255.255.255:65535", false, true, NA_IP, 0xFFFFFFFF, 65535, true},
        {"1.2.3.4", false, true, NA_IP, 0x01020304, 0, false},
        {"001.2.3.4:5", false, true, NA_IP, 0x01020304, 5, true},
        {"1.2.3.4:0", false, true, NA_IP, 0x01020304, 0, false},
        {"0.0.0.0:27015", false, true, NA_IP, 0, 27015, false},
        {"localhost:27015", false, true, NA_IP, 0x7F000001, 27015, true},
        {"LocalHost", false, true, NA_IP, 0x7F000001, 0, false},
        {"loopback", false, true, NA_LOOPBACK, 0, 0, true},
        {"loopback:27015", false, true, NA_LOOPBACK, 0, 27015, true},
        {"play.example.org:27015", true, true, NA_IP, 0x0A000001, 27015, true},
        {"PLAY.example.org", true, true, NA_IP, 0x0A000001, 0, false},
        {"zero.example.org:1", true, true, NA_IP, 0, 1, false},
        // Refused.
        {"play.example.org:27015", false, false, NA_NULL, 0, 0, false},
        {"unknown.example.org:27015", true, false, NA_NULL, 0, 0, false},
        {"", true, false, NA_NULL, 0, 0, false},
        {":27015", true, false, NA_NULL, 0, 0, false},
        {"256.1.1.1:1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3:1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4.5:1", false, false, NA_NULL, 0, 0, false},
        {"1..3.4:1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:65536", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:123456", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:-1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:27015x", false, false, NA_NULL, 0, 0, false},
        {" 1.2.3.4:1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4:1:2", true, false, NA_NULL, 0, 0, false},
        {"-1.2.3.4:1", false, false, NA_NULL, 0, 0, false},
        {"1.2.3.4a:1", false, false, NA_NULL, 0, 0, false},
        {"not an address", true, false, NA_NULL, 0, 0, false},
        {"[::1]:27015", true, false, NA_NULL, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.resolve ? " (names)" : ""));
        // Starts from a non-zero address, so a refused text has to reset type, IP and port rather
        // than just return false.
        NetAddress address(0x01010101, 9);  // what was there before is dropped
        EXPECT_EQ(address.SetFromString(c.text, c.resolve), c.parses);
        EXPECT_EQ(address.GetType(), c.type);
        EXPECT_EQ(address.GetIPHostByteOrder(), c.ip);
        EXPECT_EQ(address.GetPort(), c.port);
        EXPECT_EQ(address.IsValid(), c.valid);
    }
    EXPECT_FALSE(NetAddress().SetFromString(nullptr, true));
}

TEST(NetAddress, OnlyHostNamesReachTheNameServiceAndOnlyWhenAllowed)
{
    // The table is empty, so the one lookup fails, but the call is still logged.
    StandIn::SetHostNameTable({});
    StandIn::ClearCallLog();
    NetAddress address;
    address.SetFromString("1.2.3.4:5", true);
    address.SetFromString("localhost:5", true);
    address.SetFromString("loopback", true);
    address.SetFromString("some.host:5", false);
    // Resolution is allowed here, yet the space and the exclamation mark rule the text out as a
    // host name before any lookup.
    address.SetFromString("bad host!:5", true);
    address.SetFromString("some.host:5", true);
    // Of the six texts just the last gets this far, and its port is cut off before the name is
    // passed on.
    EXPECT_EQ(StandIn::CallLogWithPrefix("tier0.ResolveHostName"),
              std::vector<std::string>{"tier0.ResolveHostName(some.host)"});
}

TEST(NetAddress, TextForms)
{
    EXPECT_EQ(NetAddress(0x0A000001, 27015).ToString(), "10.0.0.1:27015");
    // The true argument leaves the port out.
    EXPECT_EQ(NetAddress(0x0A000001, 27015).ToString(true), "10.0.0.1");
    NetAddress loop;
    loop.SetLoopback();
    EXPECT_EQ(loop.ToString(), "loopback");
    EXPECT_TRUE(loop.IsLoopback());
    // A null address has an empty text, and the loopback type prints its name without a port when
    // that is 0.
    EXPECT_EQ(NetAddress().ToString(), "");
    EXPECT_TRUE(NetAddress(0x7F000001, 1).IsLocalhost());
    EXPECT_FALSE(NetAddress(0x7F000002, 1).IsLocalhost());
}
} // namespace
