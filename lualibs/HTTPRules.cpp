// The refusal rules of script HTTP requests.
#include "lualibs/HTTPRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdio>

#include "Vantor/String/String.h"
#include "foyer/DeploymentSettings.h"

namespace HTTPRules
{
namespace
{
std::string Lower(std::string text)
{
    Vantor::String::ToLower(text);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool IsInternalIPv4(uint32_t a)
{
    const uint32_t top = a >> 24;
    return top == 0 || top == 10 || top == 127 || (a >> 22) == ((100u << 2) | 1u) /* 100.64/10 */ ||
           (a >> 16) == ((169u << 8) | 254u) /* 169.254/16 */ || (a >> 20) == ((172u << 4) | 1u) /* 172.16/12 */ ||
           (a >> 16) == ((192u << 8) | 168u) /* 192.168/16 */;
}

// The host of an authority ("user:pass@host:port"), lower case.
bool IsLocalHost(std::string host)
{
    host = Lower(PercentDecoded(host));
    if (host.empty())
        return false;
    if (host[0] == '[')
        return true;  // any bracketed (IPv6) host
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
        host.erase(colon);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host.empty())
        return false;
    if (host == "localhost" || Vantor::String::EndsWith(host, ".localhost"))
        return true;
    if (Vantor::String::IsNumber(host))
        return true;
    in_addr address{};
    if (inet_aton(host.c_str(), &address) != 0 && IsInternalIPv4(ntohl(address.s_addr)))
        return true;
    return false;
}

// The host part after the scheme, the authority ending at the first of the
// terminators; the user info up to the last '@' in it is dropped.
std::string AuthorityHost(const std::string& afterScheme, const char* terminators)
{
    const std::string authority = afterScheme.substr(0, afterScheme.find_first_of(terminators));
    const size_t at = authority.rfind('@');
    return at == std::string::npos ? authority : authority.substr(at + 1);
}
} // namespace

bool IsKnownMaliciousUrl(const std::string& url, const char* const* fragments, size_t count)
{
    const std::string lower = Lower(url);
    for (size_t i = 0; i < count; ++i)
        if (fragments[i] && *fragments[i] && lower.find(fragments[i]) != std::string::npos)
            return true;
    return false;
}

bool IsKnownMaliciousUrl(const std::string& url)
{
    return IsKnownMaliciousUrl(url, g_MaliciousUrlFragments, g_MaliciousUrlFragmentCount);
}

bool IsLocalResourceUrl(const std::string& url)
{
    const std::string u = Lower(url);

    // Text tests anywhere in the URL.
    static const char* const kLocalFragments[] = {"://0.", "://0000.", "://0/", "://0:", "://0x", "://[", "://10.",
                                                  "://192.168.", "://127.", "://localhost"};
    for (const char* fragment : kLocalFragments)
        if (u.find(fragment) != std::string::npos)
            return true;
    for (int second = 16; second <= 31; ++second)
    {
        char fragment[16];
        snprintf(fragment, sizeof(fragment), "://172.%d.", second);
        if (u.find(fragment) != std::string::npos)
            return true;
    }

    const size_t scheme = u.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string rest = u.substr(scheme + 3);

    // The host up to the first ':' or '/', as text.
    const std::string textHost = rest.substr(0, rest.find_first_of(":/"));
    if (Vantor::String::IsNumber(textHost) || Vantor::String::EndsWith(textHost, ".localhost") ||
        textHost.find('@') != std::string::npos)
        return true;

    // The host as URL parsers read it: the authority ends at the first '/'
    // (or, for other parsers, already at '?', '#' or '\').
    return IsLocalHost(AuthorityHost(rest, "/")) || IsLocalHost(AuthorityHost(rest, "/?#\\"));
}

std::string UrlForReport(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}
} // namespace HTTPRules
