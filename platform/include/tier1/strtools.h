// Text conversions of the engine's string tools.
#pragma once

#include <cstddef>

// Wide text (UTF-32) to UTF-8 in a sized buffer: at most outBytes - 1 bytes,
// always zero-terminated (when outBytes > 0), never a character cut in half.
// A character that is no Unicode scalar value (a surrogate, or above
// U+10FFFF) ends the text there. Independent of the process locale. Returns
// the bytes written, the terminator not counted.
int V_WideToUTF8Counted(const wchar_t* in, char* out, int outBytes);

// UTF-8 (up to its terminator) to wide characters in out, whose size is
// given in bytes (so outBytes / sizeof(wchar_t) characters, the terminator
// included). A malformed sequence becomes U+FFFD; a text that does not fit
// is cut at a whole character. Returns the number of characters written
// before the terminator (0 with no room).
int V_UTF8ToUnicode(const char* in, wchar_t* out, int outBytes);
