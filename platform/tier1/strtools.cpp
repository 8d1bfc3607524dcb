// Text conversions of the engine's string tools.
#include "tier1/strtools.h"

#include <cstdint>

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
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 2;
        }
        else if (c < 0x10000)
        {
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
        if (count > room - n)
            break;
        for (int i = 0; i < count; ++i)
            out[n++] = static_cast<char>(bytes[i]);
    }
    out[n] = '\0';
    return n;
}
