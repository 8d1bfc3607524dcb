#include "lualibs/MaterialPathRule.h"

#include <cstring>
#include <string>

namespace
{
// Folders above the materials folder that scripts may name.
const char* const kAllowedPrefixes[] = {
    "../data/", "../sound/", "../models/", "../resource/", "../html/", "../dupes/",
    "../demos/", "../saves/", "../cache/", "../backgrounds/", "../screenshots/", "../gamemodes/",
};

// The engine's name buffers hold 259 characters and the terminator.
constexpr size_t kMaxNameLength = 259;
} // namespace

bool IsMaterialPathAllowed(const char* name)
{
    if (!name)
        return false;
    size_t length = std::strlen(name);
    // A longer name would be judged by its first 259 characters only, while
    // the whole of it is what gets loaded.
    if (length > kMaxNameLength)
        return false;

    std::string path;
    path.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        char c = name[i] == '\\' ? '/' : name[i];
        if (c == '/' && path.size() > 1 && path.back() == '/')
            continue;
        path.push_back(c);
    }

    if (path.find(':') != std::string::npos)
        return false;
    const bool climbs = path.find("../") != std::string::npos || path.find("./") != std::string::npos;
    if (!climbs && !path.empty() && path[0] != '/' && path[0] != ' ')
        return true;
    if (!climbs && path.empty())
        return true;
    for (const char* prefix : kAllowedPrefixes)
    {
        size_t prefixLength = std::strlen(prefix);
        if (path.compare(0, prefixLength, prefix) == 0)
            return path.find("../", prefixLength) == std::string::npos;
    }
    return false;
}
