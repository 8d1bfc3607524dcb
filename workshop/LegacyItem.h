// The legacy Workshop item: a single file holding one LZMA block, normally
// followed by an 8-byte trailer whose last 4 bytes are 0xBEEFCACE (little
// endian). Unpacked, byte 2 tells the kind of file; an addon archive carries
// the item's update time at offset 13 to mark the cached copy as current.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LegacyItem
{
constexpr uint32_t kTrailerMagic = 0xBEEFCACE;
constexpr unsigned int kTrailerSize = 8;
// The smallest LZMA block there is (its 13-byte header and one byte).
constexpr unsigned int kSmallestBlock = 14;
constexpr unsigned int kStampOffset = 13;
constexpr unsigned int kKindOffset = 2;

enum class Layout
{
    Empty,        // 0 bytes
    Trailer,      // block and trailer
    NoTrailer,    // the whole file is the block (made by another tool)
    Truncated,    // has the trailer but no room for a block before it
    TooLarge,     // 2 GiB or more
};

struct Packed
{
    Layout layout;
    // Bytes of the LZMA block at the start of the file (0 unless Trailer or NoTrailer).
    unsigned int length;
};

// Where the LZMA block of a legacy file is.
Packed Locate(const void* data, size_t length);

// The extension an unpacked item is renamed to by its kind byte: ".kvs" for
// a save ('S'), ".dupe" ('P'), ".dem" for a demo ('O'); null keeps ".kva".
const char* RenamedExtension(unsigned char kind);
// An addon archive ('A'), which gets the update time stamped.
inline bool IsAddonArchive(unsigned char kind)
{
    return kind == 'A';
}

// The update time as the 4 bytes at the stamp offset, and back.
void EncodeStamp(uint32_t time, unsigned char out[4]);
uint32_t DecodeStamp(const unsigned char in[4]);
} // namespace LegacyItem
