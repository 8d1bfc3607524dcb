#include "lualibs/FilePathRule.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Vantor/String/String.h"

std::string g_FileFindSortMode;

namespace
{
// The only extensions scripts may write.
const char* const kWritableExtensions[] = {
    "txt", "dat", "json", "xml", "csv", "dem", "vcd", "kva", "mdl", "phy", "vvd",
    "vtx", "ani", "vtf", "vmt", "png", "jpg", "jpeg", "mp3", "wav", "ogg",
};

// Names that are never read or written, wherever they appear in a path.
const char* const kProtectedNames[] = {
    "cache/chromium", "ChromiumCache", "GameConfig.txt", "srcds_addons.txt", "CmdSeq.wc", "debug_dump.txt",
};

// Config files that run commands.
const char* const kProtectedConfigs[] = {
    "mount.cfg", "server.cfg", "listenserver.cfg", "autoexec.cfg", "config.cfg",
};

const char* const kProtectedExtensions[] = {"dmp", "mdmp", "db", "log"};

template <size_t N>
bool IsOneOf(const std::string& text, const char* const (&list)[N])
{
    return std::any_of(std::begin(list), std::end(list), [&](const char* item) { return text == item; });
}

template <size_t N>
bool ContainsAnyIgnoringCase(const std::string& text, const char* const (&list)[N])
{
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* item) { return Vantor::String::Contains(text, item, true); });
}

bool IsAllowedByte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr(" -_./*!@#$%^&()=+;',~`[]{}", c) != nullptr;
}
} // namespace

bool IsFilePathAllowed(const std::string& path, const std::string& pathId, bool write, bool isDirectory)
{
    std::string ext = Vantor::String::FileExtension(path);
    Vantor::String::ToLower(ext);

    if (path.size() > 259)
        return false;
    if (write)
    {
        if (pathId != "DATA")
            return false;
        if (!isDirectory && !IsOneOf(ext, kWritableExtensions))
            return false;
    }
    if (ContainsAnyIgnoringCase(path, kProtectedNames))
        return false;
    if (ext == "vdf")
        return false;
    if (ContainsAnyIgnoringCase(path, kProtectedConfigs))
        return false;
    if (IsOneOf(ext, kProtectedExtensions))
        return false;
    if (ext == "txt" && Vantor::String::Contains(path, "crashes/", true))
        return false;
    if (!std::all_of(path.begin(), path.end(), [](char c) { return IsAllowedByte(static_cast<unsigned char>(c)); }))
        return false;
    if (!path.empty() && path[0] == '/')
        return false;
    if (path.find("..") != std::string::npos)
        return false;
    if (path.find("./") != std::string::npos)
        return false;
    return true;
}

std::string FixLuaPathId(const std::string& pathId)
{
    return Vantor::String::EqualsNoCase(pathId, "LUA") ? std::string("lsv") : pathId;
}

void ReplaceAllRepeatedly(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return;
    if (replacement.find(search) != std::string::npos)
    {
        Vantor::String::ReplaceAll(text, search, replacement);
        return;
    }
    // One pass that gives the same text as searching again from the start
    // after each replacement: the output never holds the search text, so the
    // first occurrence is the first time the output ends with it, and the
    // replacement is read again as input. Linear for texts of any length.
    std::string out;
    out.reserve(text.size());
    std::string pending;  // replacement text still to be read, last character first
    size_t next = 0;
    while (next < text.size() || !pending.empty())
    {
        if (!pending.empty())
        {
            out.push_back(pending.back());
            pending.pop_back();
        }
        else
        {
            out.push_back(text[next++]);
        }
        if (out.size() >= search.size() && out.compare(out.size() - search.size(), search.size(), search) == 0)
        {
            out.resize(out.size() - search.size());
            pending.append(replacement.rbegin(), replacement.rend());
        }
    }
    text.swap(out);
}

void NormaliseFilePath(std::string& path)
{
    Vantor::String::ReplaceAll(path, "\\", "/");
    ReplaceAllRepeatedly(path, "//", "/");
}

bool CompareFileFindEntries(const FileFindEntry& a, const FileFindEntry& b)
{
    if (g_FileFindSortMode == "datedesc")
        return a.time > b.time;
    if (g_FileFindSortMode == "dateasc")
        return a.time < b.time;
    if (g_FileFindSortMode == "namedesc")
        return a.name > b.name;
    return a.name < b.name;
}
