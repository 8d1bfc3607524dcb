// The engine's network address parser.
#include "tier1/netadr.h"

#include <cstring>

#include "tier0/platform.h"

namespace
{
bool EqualsIgnoringCase(const char* text, size_t length, const char* word)
{
    if (std::strlen(word) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// 1 to digits decimal digits, the whole span, at most max.
bool ReadDecimal(const char* text, size_t length, size_t digits, uint32_t max, uint32_t* value)
{
    if (length == 0 || length > digits)
        return false;
    uint32_t result = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // The digit limit keeps this from overflowing: the callers pass 3 or 5, and 99999 fits
        // easily in 32 bits.
        result = result * 10 + uint32_t(text[i] - '0');
    }
    if (result > max)
        return false;
    *value = result;
    return true;
}

bool ReadDottedQuad(const char* text, size_t length, uint32_t* ip)
{
    uint32_t result = 0;
    size_t start = 0;
    for (int part = 0; part < 4; ++part)
    {
        size_t end = start;
        while (end < length && text[end] != '.')
            ++end;
        // The first three parts must stop at a dot and the fourth at the end of the text. Thus
        // "1.2.3" fails at its third part and "1.2.3.4.5" at its fourth.
        if ((part < 3) != (end < length))
            return false;
        uint32_t value = 0;
        if (!ReadDecimal(text + start, end - start, 3, 255, &value))
            return false;
        result = (result << 8) | value;
        start = end + 1;
    }
    *ip = result;
    return true;
}

// Letters, digits, '-', '.' and '_': the characters of a host name.
bool IsHostName(const char* text, size_t length)
{
    if (length == 0 || length > 253)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

void NetAddress::Clear()
{
    m_Type = NA_NULL;
    m_IP = 0;
    m_Port = 0;
}

void NetAddress::SetIP(uint32_t ipHostOrder, uint16_t port)
{
    m_Type = NA_IP;
    m_IP = ipHostOrder;
    m_Port = port;
}

void NetAddress::SetLoopback()
{
    m_Type = NA_LOOPBACK;
    m_IP = 0;
    m_Port = 0;
}

bool NetAddress::IsValid() const
{
    if (m_Type == NA_LOOPBACK)
        return true;
    // An IP address parsed without a port has port 0 and so is not valid here, although
    // SetFromString returned true for it.
    return m_Type == NA_IP && m_IP != 0 && m_Port != 0;
}

bool NetAddress::SetFromString(const char* text, bool resolveNames)
{
    // Clearing first means that every failed parse leaves the address as NA_NULL.
    Clear();
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    // The port follows the last colon.
    const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
    // A second colon is rejected, so the first one found is also the last.
    if (colon && std::strchr(colon + 1, ':'))
        return false;
    const size_t hostLength = colon ? size_t(colon - text) : length;
    uint32_t port = 0;
    if (colon && !ReadDecimal(colon + 1, length - hostLength - 1, 5, 65535, &port))
        return false;

    uint32_t ip = 0;
    if (EqualsIgnoringCase(text, hostLength, "loopback"))
    {
        SetLoopback();
        // SetLoopback zeroes the port, so the parsed one must be stored afterwards.
        m_Port = uint16_t(port);
        return true;
    }
    // Unlike "loopback", this name gives an ordinary NA_IP address, 127.0.0.1.
    if (EqualsIgnoringCase(text, hostLength, "localhost"))
        ip = 0x7F000001u;
    else if (!ReadDottedQuad(text, hostLength, &ip))
    {
        if (!resolveNames || !IsHostName(text, hostLength))
            return false;
        // The resolver takes a C string, so the host is copied out to end before the colon.
        const std::string host(text, hostLength);
        if (!Plat_ResolveHostName(host.c_str(), &ip))
            return false;
    }
    SetIP(ip, uint16_t(port));
    return true;
}

std::string NetAddress::ToString(bool baseOnly) const
{
    if (m_Type == NA_LOOPBACK)
        return "loopback";
    if (m_Type != NA_IP)
        return "";
    std::string text = std::to_string(m_IP >> 24) + "." + std::to_string((m_IP >> 16) & 0xFF) + "." +
                       std::to_string((m_IP >> 8) & 0xFF) + "." + std::to_string(m_IP & 0xFF);
    if (!baseOnly)
        text += ":" + std::to_string(m_Port);
    return text;
}
