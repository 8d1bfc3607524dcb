// The rule every material or texture name from a script passes before
// anything is loaded by it. Nothing here knows script types.
#pragma once

// Whether the name stays inside the content folders: no ":", and a name
// that climbs ("../", "./", or one that starts with "/" or a space) only
// below one of the fixed "../<folder>/" prefixes with no further "../".
// Backslashes count as slashes and doubled slashes as one. The whole name is
// judged: one of 260 characters or more is refused.
bool IsMaterialPathAllowed(const char* name);
