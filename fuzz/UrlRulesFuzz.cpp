// URLs from scripts: a URL whose host the C library reads as a loopback,
// private, shared or link-local IPv4 address, or that names localhost, is
// always refused, however its authority is dressed (user info, port,
// trailing dots, escapes); the report form of a URL never carries its query
// or fragment; the malicious-endpoint test ignores letter case.

#include "lualibs/HTTPRules.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool InternalAddress(const std::string& host)
{
    in_addr address{};
    if (inet_aton(host.c_str(), &address) == 0)
        return false;
    const uint32_t a = ntohl(address.s_addr);
    const uint32_t top = a >> 24;
    return top == 0 || top == 10 || top == 127 || (a >> 22) == 0x191 || (a >> 16) == 0xA9FE || (a >> 20) == 0xAC1 ||
           (a >> 16) == 0xC0A8;
}

// The host as a strict parser reads it: the authority ends at '/', '?', '#'
// or '\', the user info ends at its last '@', a port or trailing dots go.
std::string StrictHost(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    std::string authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    const size_t at = authority.rfind('@');
    std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    host = host.substr(0, host.find(':'));
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    for (char& c : host)
        c = char(tolower(static_cast<unsigned char>(c)));
    return host;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const bool local = HTTPRules::IsLocalResourceUrl(url);
    const std::string host = StrictHost(url);
    if (!local && url.find("://") != std::string::npos &&
        (InternalAddress(host) || host == "localhost" || (host.size() > 10 && host.rfind(".localhost") == host.size() - 10)))
        abort();

    const std::string report = HTTPRules::UrlForReport(url);
    if (report.find_first_of("?#") != std::string::npos || url.compare(0, report.size(), report) != 0)
        abort();

    static const char* const kFragments[] = {"evil.example", "/drop/"};
    std::string upper = url;
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    if (HTTPRules::IsKnownMaliciousUrl(url, kFragments, 2) != HTTPRules::IsKnownMaliciousUrl(upper, kFragments, 2))
        abort();
    return 0;
}
