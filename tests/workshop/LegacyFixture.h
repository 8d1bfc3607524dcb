// Legacy Workshop files made by the tests: a payload whose byte 2 tells its
// kind, packed into an LZMA block (checked once against the LZMA SDK's own
// decoder, so the code is not proven with itself), then the 8-byte trailer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "LzmaLib.h"
#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Compression/Compression.h"

namespace Legacy
{
// "KV", the kind, one byte, then pseudo-random bytes from the seed (at least
// 17 bytes, so the stamp offset exists).
inline std::string MakePayload(char kind, size_t size, uint32_t seed)
{
    if (size < 17)
        size = 17;
    std::string payload(size, '\0');
    payload[0] = 'K';
    payload[1] = 'V';
    payload[2] = kind;
    payload[3] = '3';
    uint32_t state = seed ? seed : 1;
    for (size_t i = 4; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        payload[i] = char(state & 0xff);
    }
    return payload;
}

// The block util.Compress makes (level 5, dictionary 65536).
inline std::string MakeBlock(const std::string& payload)
{
    Vantor::AutoBuffer buffer;
    EXPECT_TRUE(Vantor::Compression::LZMA::Compress(payload.data(), unsigned(payload.size()), buffer, 5, 65536));
    std::string block(static_cast<const char*>(buffer.GetBase()), buffer.GetWritten());

    // The SDK's decoder, called directly, reads the same payload back.
    EXPECT_GE(block.size(), 14u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const uint32_t unpacked = uint32_t(bytes[5]) | uint32_t(bytes[6]) << 8 | uint32_t(bytes[7]) << 16 |
                              uint32_t(bytes[8]) << 24;
    EXPECT_EQ(unpacked, payload.size());
    std::string back(unpacked, '\0');
    size_t outLength = unpacked, inLength = block.size() - 13;
    EXPECT_EQ(LzmaUncompress(reinterpret_cast<unsigned char*>(back.data()), &outLength, bytes + 13, &inLength, bytes,
                             LZMALIB_PROPS_SIZE),
              LZMALIB_OK);
    EXPECT_EQ(back, payload);
    return block;
}

inline std::string Trailer()
{
    return std::string("\0\0\0\0\xCE\xCA\xEF\xBE", 8);
}

// The file Steam installs for a legacy item.
inline std::string MakeFile(const std::string& payload)
{
    return MakeBlock(payload) + Trailer();
}

// The payload with the update time written at offset 13 (little endian).
inline std::string Stamped(std::string payload, uint32_t time)
{
    for (int i = 0; i < 4; ++i)
        payload[13 + i] = char((time >> (8 * i)) & 0xff);
    return payload;
}
} // namespace Legacy
