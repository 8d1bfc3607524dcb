// The byte buffer in binary and text mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tier1/utlbuffer.h"

namespace
{
// Covers the binary layout: values go in with no type tags between them, so a reader has to ask
// for the same types in the same order.
TEST(UtlBuffer, BinaryValuesAreLittleEndianAndReadBack)
{
    CUtlBuffer buffer;
    buffer.PutUnsignedInt(0x01020304u);
    buffer.PutString("loopback");
    buffer.PutInt64(-2);
    buffer.PutFloat(0.5f);
    buffer.PutUnsignedShort(0xBEEF);
    // The sum is 4 for the integer, 9 for eight letters and a zero, then 8, 4 and 2, which makes
    // 27.
    ASSERT_EQ(buffer.TellPut(), 4 + 9 + 8 + 4 + 2);
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer.Base());
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    // The string starts at offset 4 and its letters fill 4 to 11.
    EXPECT_EQ(bytes[12], 0); // the string's zero
    EXPECT_EQ(bytes[buffer.TellPut()], 0); // a zero always follows the data

    EXPECT_EQ(buffer.GetUnsignedInt(), 0x01020304u);
    char text[256];
    buffer.GetString(text, sizeof(text));
    EXPECT_STREQ(text, "loopback");
    EXPECT_EQ(buffer.GetInt64(), -2);
    EXPECT_EQ(buffer.GetFloat(), 0.5f);
    EXPECT_EQ(buffer.GetUnsignedShort(), 0xBEEF);
    EXPECT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetBytesRemaining(), 0);
}

TEST(UtlBuffer, ReadsPastTheEndGiveZerosAndMarkTheBuffer)
{
    const unsigned char data[] = {1, 2, 'a', 'b'};
    struct Case
    {
        const char* what;
        int skip;
        // The lambdas capture nothing, so each converts to this plain function pointer. The
        // unterminated string case packs two results in one int: "ab" gives length 2 * 100 plus
        // 'a'.
        int (*read)(CUtlBuffer&);
        int expected;
    } cases[] = {
        {"int with two bytes left", 2, [](CUtlBuffer& b) { return b.GetInt(); }, 0},
        {"string without its zero", 2, [](CUtlBuffer& b) { char s[8]; b.GetString(s, 8); return int(std::strlen(s)) * 100 + s[0]; }, 200 + 'a'},
        {"string at the end", 4, [](CUtlBuffer& b) { char s[8] = "x"; b.GetString(s, 8); return int(std::strlen(s)); }, 0},
        {"char at the end", 4, [](CUtlBuffer& b) { return int(b.GetChar()); }, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh buffer per case, because the overrun leaves the buffer marked as invalid.
        CUtlBuffer buffer(data, int(sizeof(data)));
        buffer.SeekGet(c.skip);
        EXPECT_EQ(c.read(buffer), c.expected) << c.what;
        EXPECT_FALSE(buffer.IsValid()) << c.what;
        EXPECT_EQ(buffer.GetBytesRemaining(), 0) << c.what;
    }
}

TEST(UtlBuffer, LongStringsAreCutAndTheRestSkipped)
{
    CUtlBuffer buffer;
    std::string longText(300, 'x');
    buffer.PutString(longText.c_str());
    buffer.PutUnsignedInt(7);
    char text[256];
    buffer.GetString(text, sizeof(text));
    EXPECT_EQ(std::strlen(text), 255u);
    // The put stored 301 bytes and the array took 255 of them plus its own zero. The 7 is found
    // only if GetString also skipped the rest.
    EXPECT_EQ(buffer.GetUnsignedInt(), 7u);
    EXPECT_TRUE(buffer.IsValid());
}

TEST(UtlBuffer, TextModeWritesAndReadsDecimalText)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    buffer.PutString("\"a\" ");
    buffer.PutInt(-12);
    buffer.PutChar(' ');
    buffer.PutDouble(0.1);
    buffer.Printf(" %s", "end");
    // Spaces appear only where the test put them. The 17 significant digits of 0.1 are enough to
    // read the same double back.
    EXPECT_STREQ(buffer.String(), "\"a\" -12 0.10000000000000001 end");
    char word[8];
    // In text mode the string ends at white space, and the quotes stay part of the word.
    buffer.GetString(word, sizeof(word));
    EXPECT_STREQ(word, "\"a\"");
    EXPECT_EQ(buffer.GetInt(), -12);
    EXPECT_DOUBLE_EQ(buffer.GetDouble(), 0.1);
}

TEST(UtlBuffer, ReadOnlyBufferRefusesWrites)
{
    CUtlBuffer buffer("abc", 3, CUtlBuffer::READ_ONLY);
    buffer.PutInt(5);
    EXPECT_FALSE(buffer.IsValid());
    // The put position starts at the given length of 3 and the refused write does not move it.
    EXPECT_EQ(buffer.TellPut(), 3);
    EXPECT_STREQ(buffer.String(), "abc");
}
} // namespace
