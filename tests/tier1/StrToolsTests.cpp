// Wide text to UTF-8 in a sized buffer.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "tier1/strtools.h"

namespace
{
TEST(WideToUTF8Counted, EncodesWholeCharactersWithinTheBuffer)
{
    // size is in bytes and includes the terminator, so a result has at most size - 1 bytes.
    struct Case
    {
        const char* name;
        std::wstring in;
        int size;
        std::string out;
    };
    const Case cases[] = {
        {"ASCII", L"hello", 64, "hello"},
        {"empty", L"", 64, ""},
        {"two, three and four bytes", L"\u00e9\u4e16\U0001F600", 64, "\xc3\xa9\xe4\xb8\x96\xf0\x9f\x98\x80"},
        {"highest scalar value", L"\U0010FFFF", 8, "\xf4\x8f\xbf\xbf"},
        {"cut to size - 1 bytes", L"abcdef", 4, "abc"},
        {"a character that does not fit ends the text", L"ab\u00e9", 4, "ab"},
        {"exactly fits", L"a\u00e9", 4, "a\xc3\xa9"},
        {"four bytes need five of room", L"\U0001F600", 4, ""},
        {"a surrogate ends the text", std::wstring(L"ok") + wchar_t(0xD800) + L"more", 64, "ok"},
        {"beyond Unicode ends the text", std::wstring(L"ok") + wchar_t(0x110000) + L"more", 64, "ok"},
        {"size 1 holds only the terminator", L"abc", 1, ""},
    };
    // The result does not depend on the locale.
    for (const char* locale : {"C", "C.UTF-8"})
    {
        // Copied into a string because a later setlocale call may overwrite the text it returned.
        const std::string saved = setlocale(LC_CTYPE, nullptr);
        setlocale(LC_CTYPE, locale);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(locale) + ": " + c.name);
            char buffer[80];
            // The filler makes a write past the given size visible. The largest size is 64, so
            // buffer[c.size] stays inside the 80 bytes.
            std::memset(buffer, 'Z', sizeof(buffer));
            const int written = V_WideToUTF8Counted(c.in.c_str(), buffer, c.size);
            EXPECT_EQ(std::string(buffer), c.out);
            EXPECT_EQ(written, int(c.out.size()));
            EXPECT_EQ(buffer[c.size], 'Z') << "nothing written beyond the buffer";
        }
        setlocale(LC_CTYPE, saved.c_str());
    }
}

TEST(WideToUTF8Counted, ToleratesMissingBuffers)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Without a buffer or any room not even a terminator can be written, so the buffer stays as it
    // was. A null source with a real buffer gives an empty, terminated text.
    EXPECT_EQ(V_WideToUTF8Counted(L"abc", nullptr, 4), 0);
    EXPECT_EQ(V_WideToUTF8Counted(L"abc", buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(V_WideToUTF8Counted(nullptr, buffer, 4), 0);
    EXPECT_EQ(buffer[0], '\0');
}
} // namespace
