// The rule every file path from a script passes, and the other plain helpers
// of the file library. Nothing here knows script types.
#pragma once

#include <cstdint>
#include <string>

// Whether a script may use the path under the path id. write: the operation
// creates, changes or removes something (only "DATA", and only the writable
// extensions unless isDirectory). The test is on the text alone.
bool IsFilePathAllowed(const std::string& path, const std::string& pathId, bool write, bool isDirectory);

// "lsv" for "LUA" in any letter case; any other id unchanged.
std::string FixLuaPathId(const std::string& pathId);

// In place: replaces the first occurrence of search, then looks again from
// the start, until none is left. A replacement that holds the search text
// would never end; it is then replaced once everywhere.
void ReplaceAllRepeatedly(std::string& text, const std::string& search, const std::string& replacement);

// In place: every backslash becomes "/", then every run of slashes one "/".
void NormaliseFilePath(std::string& path);

// One name listed by file.Find.
struct FileFindEntry
{
    std::string name;
    int64_t time = 0;  // modification time, filled only for the date orders
};

// The sort order of the file.Find call in progress ("datedesc", "dateasc",
// "namedesc"; anything else sorts by ascending name). Kept between calls.
extern std::string g_FileFindSortMode;

// Whether a sorts before b under g_FileFindSortMode.
bool CompareFileFindEntries(const FileFindEntry& a, const FileFindEntry& b);
