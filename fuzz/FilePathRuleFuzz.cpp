// Paths from scripts: the rule never accepts a path that names a parent
// folder, starts at the root or carries a byte outside its set, and writing
// is only ever allowed under "DATA". The one-pass slash normalisation agrees
// with replacing and searching again from the start.

#include "lualibs/FilePathRule.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const char* const kPathIds[] = {"DATA", "data", "GAME", "MOD", "lsv", "LUA", "", " DATA"};

void CheckAccepted(const std::string& path, const std::string& pathId, bool write, bool isDirectory)
{
    if (!IsFilePathAllowed(path, pathId, write, isDirectory))
        return;
    if (path.size() > 259 || path.find("..") != std::string::npos || (!path.empty() && path[0] == '/'))
        abort();
    for (unsigned char c : path)
        if (c < 32 || c >= 127 || c == '\\' || c == ':' || c == '"' || c == '<' || c == '>' || c == '|' || c == '?')
            abort();
    if (write && pathId != "DATA")
        abort();
}

// Replacing the first occurrence and searching again from the start.
void ReplaceFromTheStart(std::string& text, const std::string& search, const std::string& replacement)
{
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search))
        text.replace(at, search.size(), replacement);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const bool write = flags & 1, isDirectory = flags & 2;
    const std::string pathId = kPathIds[(flags >> 2) & 7];
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckAccepted(path, pathId, write, isDirectory);

    std::string normalised = path;
    NormaliseFilePath(normalised);
    if (normalised.find("//") != std::string::npos || normalised.find('\\') != std::string::npos)
        abort();
    std::string again = normalised;
    NormaliseFilePath(again);
    if (again != normalised)
        abort();
    CheckAccepted(normalised, pathId, write, isDirectory);

    // The same text as the slow definition, on texts it handles quickly.
    if (path.size() <= 512)
    {
        std::string slow = path;
        for (char& c : slow)
            if (c == '\\')
                c = '/';
        ReplaceFromTheStart(slow, "//", "/");
        if (slow != normalised)
            abort();
        // Other shrinking replacements taken from the input itself.
        if (path.size() >= 3)
        {
            const std::string search = path.substr(0, 2), replacement = path.substr(2, 1);
            if (replacement.find(search) == std::string::npos)
            {
                std::string fast = path.substr(3), reference = path.substr(3);
                ReplaceAllRepeatedly(fast, search, replacement);
                ReplaceFromTheStart(reference, search, replacement);
                if (fast != reference)
                    abort();
            }
        }
    }
    return 0;
}
