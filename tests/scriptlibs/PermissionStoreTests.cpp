// The permission store's file image: loading damaged and hostile files, and
// saving.
#include <gtest/gtest.h>

#include <string>

#include "lualibs/PermissionStore.h"
#include "tier1/utlbuffer.h"

namespace
{
// Four bytes, lowest first: U32(0x42) is 42 00 00 00. The braced list keeps zero bytes, so the
// length is 4 for every value.
std::string U32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// One record of the image: address, a zero byte, then the mask. Entry("a:1", 1) takes 3 + 1 + 4 =
// 8 bytes. The zero is added as a counted string because a "\0" literal would add nothing.
std::string Entry(const std::string& address, uint32_t mask)
{
    return address + std::string(1, '\0') + U32(mask);
}

void Load(PermissionStore& store, const std::string& image)
{
    CUtlBuffer buffer(image.data(), int(image.size()), 0);
    store.Load(buffer);
}

std::string Save(const PermissionStore& store)
{
    CUtlBuffer buffer(0, 0, 0);
    store.Save(buffer);
    // The length comes from the write position, since the image contains zero bytes.
    return std::string(static_cast<const char*>(buffer.Base()), size_t(buffer.TellPut()));
}

// Masks appear in decimal and each entry ends in a space, so 0x42 for b:2 reads "[b:2]=66 ".
std::string Show(const PermissionStore::Masks& masks)
{
    std::string text;
    for (const auto& entry : masks)
        text += "[" + entry.first + "]=" + std::to_string(entry.second) + " ";
    return text;
}

TEST(PermissionStore, LoadsWhatTheFileHoldsAndStopsWhenTheDataEnds)
{
    struct Case
    {
        const char* name;
        std::string image;
        const char* loaded;
    };
    // Literals with a zero byte inside are given an explicit length, or the string would end at
    // that zero. In "mask cut short" only one of the four mask bytes is there: the address is kept
    // with mask 0, and the lone 02 is not used.
    const Case cases[] = {
        {"empty file", "", ""},
        {"count only", U32(0), ""},
        {"short count", std::string("\x01\x00", 2), ""},
        {"two entries", U32(2) + Entry("a:1", 1) + Entry("b:2", 0x42), "[a:1]=1 [b:2]=66 "},
        {"bits beyond the names", U32(1) + Entry("a:1", 0xFFFFFFFFu), "[a:1]=4294967295 "},
        {"count beyond the entries", U32(3) + Entry("a:1", 1), "[a:1]=1 "},
        {"huge count", U32(0xFFFFFFFFu) + Entry("a:1", 2), "[a:1]=2 "},
        {"huge count, no entries", U32(0xFFFFFFFFu), ""},
        {"mask cut short", U32(1) + std::string("a:1\0\x02", 5), "[a:1]=0 "},
        {"address without its zero", U32(1) + "a:1", "[a:1]=0 "},
        {"count below the entries", U32(1) + Entry("a:1", 1) + Entry("b:2", 2), "[a:1]=1 "},
        {"a later duplicate wins", U32(2) + Entry("a:1", 1) + Entry("a:1", 4), "[a:1]=4 "},
        {"long address cut to 255 bytes", U32(2) + Entry(std::string(300, 'x'), 1) + Entry("b:2", 2),
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PermissionStore store;
        Load(store, c.image);
        // A null expectation marks the long address, which is checked by key. Finding b:2 intact
        // shows that the 45 bytes beyond the first 255 were skipped and not read as the mask.
        if (c.loaded)
            EXPECT_EQ(Show(store.Permanent()), c.loaded);
        else
        {
            ASSERT_EQ(store.Permanent().size(), 2u);
            EXPECT_EQ(store.Permanent().at(std::string(255, 'x')), 1u);
            EXPECT_EQ(store.Permanent().at("b:2"), 2u);
        }
        EXPECT_TRUE(store.Temporary().empty());
    }
}

TEST(PermissionStore, SavesPermanentGrantsWithoutEmptyMasksOrLoopback)
{
    PermissionStore store;
    store.Grant("b:2", Permission_VoiceRecord, false);
    store.Grant("a:1", Permission_Connect, false);
    // Grants to one address add up: 0x01 and 0x40 give the 0x41 in the image, shown as 65 after
    // reloading.
    store.Grant("a:1", Permission_MotionSensor, false);
    store.Grant("loopback", Permission_Connect, false);
    store.Grant("c:3", Permission_Connect, false);
    // Revoking its only permission leaves c:3 with an empty mask, so the saved count is 2. The
    // entries come out sorted by address although b:2 was granted first.
    store.Revoke("c:3", Permission_Connect);
    store.Grant("t:4", Permission_Connect, true);
    const std::string image = Save(store);
    EXPECT_EQ(image, U32(2) + Entry("a:1", 0x41) + Entry("b:2", 2));

    PermissionStore reloaded;
    Load(reloaded, image);
    EXPECT_EQ(Show(reloaded.Permanent()), "[a:1]=65 [b:2]=2 ");
    EXPECT_TRUE(reloaded.IsGranted("a:1", Permission_MotionSensor));
    EXPECT_FALSE(reloaded.IsGranted("t:4", Permission_Connect));
    EXPECT_TRUE(store.IsGranted("t:4", Permission_Connect));
    EXPECT_EQ(PermissionListing(0x7F), "connect,voicerecord,workshopdownload,javascript,escapemenu,filewrite,motionsensor");
    // 0x180 sets only bits 7 and 8, just above the seven named ones, and they add nothing to the
    // list.
    EXPECT_EQ(PermissionListing(0x180), "");
    EXPECT_EQ(PermissionFromName("connect"), Permission_Connect);
    EXPECT_EQ(PermissionFromName("Connect"), Permission_Invalid);
    // A name that PermissionListing prints is not necessarily accepted here: javascript is listed
    // above but gives Permission_Invalid.
    EXPECT_EQ(PermissionFromName("javascript"), Permission_Invalid);
}
} // namespace
