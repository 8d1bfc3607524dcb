// A network address of the engine: an IPv4 address and port, or the
// engine's own loopback channel.
#pragma once

#include <cstdint>
#include <string>

enum NetAddressType : int
{
    NA_NULL = 0,
    NA_LOOPBACK = 1,
    NA_IP = 2,
};

class NetAddress
{
public:
    NetAddress() = default;
    NetAddress(uint32_t ipHostOrder, uint16_t port) { SetIP(ipHostOrder, port); }

    // Reads "a.b.c.d" or "a.b.c.d:port" (decimal parts 0 to 255, port 0 to
    // 65535), "localhost" (127.0.0.1) and "loopback", each with an optional
    // port. With resolveNames, any other "name[:port]" is looked up through
    // the engine's name service, which can block. False, and a null address,
    // when the text is none of these.
    bool SetFromString(const char* text, bool resolveNames = false);

    void Clear();
    void SetIP(uint32_t ipHostOrder, uint16_t port);
    void SetLoopback();

    NetAddressType GetType() const { return m_Type; }
    bool IsLoopback() const { return m_Type == NA_LOOPBACK; }
    // 127.0.0.1 exactly.
    bool IsLocalhost() const { return m_Type == NA_IP && m_IP == 0x7F000001u; }
    // The loopback channel, or an IPv4 address whose address and port are
    // both non-zero.
    bool IsValid() const;
    uint32_t GetIPHostByteOrder() const { return m_IP; }
    uint16_t GetPort() const { return m_Port; }

    // "a.b.c.d:port" ("a.b.c.d" when baseOnly), "loopback", or "" for null.
    std::string ToString(bool baseOnly = false) const;

private:
    NetAddressType m_Type = NA_NULL;
    uint32_t m_IP = 0;
    uint16_t m_Port = 0;
};
