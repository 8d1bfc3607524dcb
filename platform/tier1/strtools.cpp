// Text conversions of the engine's string tools.
#include "tier1/strtools.h"

#include <cstdint>

// Converts wide text to UTF-8 and back within a fixed output buffer. Both functions take the
// buffer size in bytes, hold back room for the terminator, and return the count written without
// it: bytes here, wide characters in V_UTF8ToUnicode. They treat bad input differently: this one
// stops at the first code it can't encode and keeps what came before, while the other writes
// U+FFFD and goes on. A null input gives an empty string.
int V_WideToUTF8Counted(const wchar_t* in, char* out, int outBytes)
{
    if (!out || outBytes <= 0)
        return 0;
    int n = 0;
    const int room = outBytes - 1;
    for (const wchar_t* p = in; p && *p; ++p)
    {
        const uint32_t c = static_cast<uint32_t>(*p);
        unsigned char bytes[4];
        int count;
        if (c < 0x80)
        {
            bytes[0] = static_cast<unsigned char>(c);
            count = 1;
        }
        else if (c < 0x800)
        {
            // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 2;
        }
        else if (c < 0x10000)
        {
            // Surrogate codes have no UTF-8 form, so a surrogate pair in the input is not joined
            // but ends the conversion.
            if (c >= 0xD800 && c <= 0xDFFF)
                break;
            bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 3;
        }
        else if (c <= 0x10FFFF)
        {
            bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 4;
        }
        else
            break;
        // A character is written whole or not at all, so truncation never leaves a partial
        // sequence at the end.
        if (count > room - n)
            break;
        for (int i = 0; i < count; ++i)
            out[n++] = static_cast<char>(bytes[i]);
    }
    out[n] = '\0';
    return n;
}

int V_UTF8ToUnicode(const char* in, wchar_t* out, int outBytes)
{
    if (!out || outBytes < int(sizeof(wchar_t)))
        return 0;
    // With a four-byte wchar_t, 16 bytes give 16 / 4 - 1 = 3 characters plus the terminator.
    const size_t room = size_t(outBytes) / sizeof(wchar_t) - 1;
    size_t n = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in ? in : "");
    while (*s && n < room)
    {
        unsigned c = *s;
        unsigned code = 0xFFFD;
        int extra = 0;
        // The smallest code that needs this sequence length; anything below it is an overlong
        // form.
        unsigned minimum = 0;
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1F, minimum = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0F, minimum = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07, minimum = 0x10000;
        bool good = c < 0x80 || extra > 0;
        for (int k = 1; good && k <= extra; ++k)
        {
            // The terminating zero fails this test too, so a sequence cut short never makes the
            // loop read past the end of the text.
            if ((s[k] & 0xC0) != 0x80)
                good = false;
            else
                code = (code << 6) | (s[k] & 0x3F);
        }
        // C0 AF, for example, decodes to 0x2F, which is below 0x80, and is refused.
        if (good && extra && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            good = false;
        if (good)
        {
            out[n++] = wchar_t(code);
            s += 1 + extra;
        }
        else
        {
            // One replacement per byte that starts no valid sequence.
            out[n++] = wchar_t(0xFFFD);
            // Moving one byte lets decoding resume at the next valid start: E2 82 followed by 'A'
            // yields two replacements and then 'A'.
            s += 1;
        }
    }
    out[n] = L'\0';
    return int(n);
}
