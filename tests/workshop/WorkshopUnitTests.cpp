// The Workshop's plain logic: Steam result texts and where a legacy file's
// LZMA block is.
#include <gtest/gtest.h>

#include <string>

#include "workshop/LegacyItem.h"
#include "workshop/SteamErrorText.h"

namespace
{
// Codes without a text of their own come back as "Steam error code " and the number. Code 4 lies
// between listed codes, so a gap must fall back just like 0, a negative code or 999.
TEST(SteamErrorText, KnownCodesHaveTheirTextOthersTheirNumber)
{
    const std::pair<int, const char*> cases[] = {
        {1, "OK"},
        {2, "Generic failure"},
        {8, "Invalid parameter (Weird symbols in name/descrption?)"},
        {34, "Log on session replaced (Your GSLT is used elsewhere)"},
        {37, "Input/output failure"},
        {106, "GSL token expired"},
        {112, "Limited user account"},
        {0, "Steam error code 0"},
        {-1, "Steam error code -1"},
        {4, "Steam error code 4"},
        {999, "Steam error code 999"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(SteamErrorText(code), text) << code;
}

TEST(LegacyItem, TheBlockIsFoundWithOrWithoutTheTrailer)
{
    const std::string magic("\xCE\xCA\xEF\xBE", 4);
    // Four zero bytes and the magic make up the 8-byte trailer. The count constructor is used
    // because a plain C string of zeros would end at its first byte.
    const std::string filler(4, '\0');
    struct Case
    {
        const char* name;
        std::string file;
        LegacyItem::Layout layout;
        unsigned int length;
    };
    // The smallest accepted block is 14 bytes: 13 + 8 = 21 bytes are Truncated, 14 + 8 = 22 bytes
    // give Trailer with length 14. Truncated reports length 0, while NoTrailer takes the whole
    // file as the block, so 100 + 4 + 4 bytes give 108.
    const Case cases[] = {
        {"empty", "", LegacyItem::Layout::Empty, 0},
        {"1 byte", "x", LegacyItem::Layout::NoTrailer, 1},
        {"3 bytes", "xyz", LegacyItem::Layout::NoTrailer, 3},
        {"only the magic", magic, LegacyItem::Layout::Truncated, 0},
        {"5 bytes ending in the magic", "x" + magic, LegacyItem::Layout::Truncated, 0},
        {"exactly the trailer", filler + magic, LegacyItem::Layout::Truncated, 0},
        {"a 13-byte block and the trailer", std::string(13, 'b') + filler + magic, LegacyItem::Layout::Truncated, 0},
        {"a 14-byte block and the trailer", std::string(14, 'b') + filler + magic, LegacyItem::Layout::Trailer, 14},
        {"a block and the trailer", std::string(100, 'b') + filler + magic, LegacyItem::Layout::Trailer, 100},
        {"another last word", std::string(100, 'b') + filler + "\xCE\xCA\xEF\xBF", LegacyItem::Layout::NoTrailer, 108},
        {"the magic in the wrong order", std::string(100, 'b') + filler + "\xBE\xEF\xCA\xCE", LegacyItem::Layout::NoTrailer,
         108},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LegacyItem::Packed packed = LegacyItem::Locate(c.file.data(), c.file.size());
        // Cast to int so that a failure prints the layout as a number.
        EXPECT_EQ(int(packed.layout), int(c.layout));
        EXPECT_EQ(packed.length, c.length);
        EXPECT_LE(packed.length, c.file.size());
    }
}

TEST(LegacyItem, KindsAndStamps)
{
    EXPECT_STREQ(LegacyItem::RenamedExtension('S'), ".kvs");
    EXPECT_STREQ(LegacyItem::RenamedExtension('P'), ".dupe");
    EXPECT_STREQ(LegacyItem::RenamedExtension('O'), ".dem");
    // Kinds are case-sensitive: 's' has no extension although 'S' has one. The unsigned loop
    // variable turns '\xff' into 255.
    for (unsigned char kind : {'A', 'X', 's', '\0', '\xff'})
        EXPECT_EQ(LegacyItem::RenamedExtension(kind), nullptr) << int(kind);
    EXPECT_TRUE(LegacyItem::IsAddonArchive('A'));
    EXPECT_FALSE(LegacyItem::IsAddonArchive('a'));

    unsigned char bytes[4];
    // The low byte goes first, so 0x5F3759DF is stored as DF 59 37 5F and must decode to the same
    // number.
    LegacyItem::EncodeStamp(0x5F3759DF, bytes);
    EXPECT_EQ(bytes[0], 0xDF);
    EXPECT_EQ(bytes[1], 0x59);
    EXPECT_EQ(bytes[2], 0x37);
    EXPECT_EQ(bytes[3], 0x5F);
    EXPECT_EQ(LegacyItem::DecodeStamp(bytes), 0x5F3759DFu);
}
} // namespace
