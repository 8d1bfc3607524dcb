// The refusal rules of script HTTP requests, as plain functions of the URL.
#pragma once

#include <cstddef>
#include <string>

namespace HTTPRules
{
// True when the lower-cased URL contains any of the fragments anywhere.
bool IsKnownMaliciousUrl(const std::string& url, const char* const* fragments, size_t count);
// The deployment's list.
bool IsKnownMaliciousUrl(const std::string& url);

// True when the URL aims at this machine or a private network: the text
// tests on the whole URL (a "://10." anywhere counts), then the host read
// from the authority (user info up to the last '@' dropped, a trailing dot
// dropped, percent escapes decoded): "localhost" and its subdomains, any
// bracketed host, a host that reads wholly as a number, and every address
// that the C library reads as IPv4 text (octal, hex and short dotted forms
// included) inside 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12 or
// 192.168/16.
bool IsLocalResourceUrl(const std::string& url);

// The URL without its query and fragment, for messages (a URL can carry a
// token).
std::string UrlForReport(const std::string& url);
} // namespace HTTPRules
