/*
 * Sizes the LZMA block of a legacy item from the file's last 4 bytes, and holds the
 * kind-to-extension table and the little-endian stamp conversion that the trailer check shares.
 */
#include "workshop/LegacyItem.h"

#include <cstdint>

#include "Vantor/Buffer/Buffer.h"

namespace LegacyItem
{
Packed Locate(const void* data, size_t length)
{
    if (length == 0 || !data)
        return {Layout::Empty, 0};
    // The buffer takes its size as an int, so longer data is refused before the casts below.
    if (length > size_t(INT32_MAX))
        return {Layout::TooLarge, 0};
    const unsigned int size = unsigned(length);
    if (size < 4)
        return {Layout::NoTrailer, size};

    // The last 4 bytes, read through a buffer over the data.
    Vantor::Buffer buffer(const_cast<void*>(data), int(size));
    unsigned char tail[4] = {};
    if (!buffer.SetPos(size - 4) || buffer.Read(tail, 4) != 4)
        return {Layout::NoTrailer, size};
    if (DecodeStamp(tail) != kTrailerMagic)
        return {Layout::NoTrailer, size};
    // Shrinking a shorter file by the trailer would leave no block (or wrap).
    if (size < kTrailerSize + kSmallestBlock)
        return {Layout::Truncated, 0};
    // A 100-byte file with the trailer holds a 92-byte block; 22 bytes is the least that gets
    // here.
    return {Layout::Trailer, size - kTrailerSize};
}

const char* RenamedExtension(unsigned char kind)
{
    switch (kind)
    {
    case 'S': return ".kvs";
    case 'P': return ".dupe";
    case 'O': return ".dem";
    }
    return nullptr;
}

void EncodeStamp(uint32_t time, unsigned char out[4])
{
    out[0] = static_cast<unsigned char>(time);
    out[1] = static_cast<unsigned char>(time >> 8);
    out[2] = static_cast<unsigned char>(time >> 16);
    out[3] = static_cast<unsigned char>(time >> 24);
}

uint32_t DecodeStamp(const unsigned char in[4])
{
    // Bytes are widened before the shift, so the top one cannot reach a sign bit: CE CA EF BE
    // gives 0xBEEFCACE.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}
} // namespace LegacyItem
