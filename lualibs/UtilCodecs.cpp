// The byte conversions behind util.Compress, util.Decompress and util.Base64Encode.
#include "lualibs/UtilCodecs.h"

#include <cmath>
#include <cstring>

#include "Vantor/Compression/Compression.h"

// Packs and unpacks byte blocks and writes Base64, without touching script types. The compression
// functions reset the written length of the caller's buffer first, so an early return leaves no
// old result in it. Lengths above 32 bits are refused before the narrowing casts. Unpacking tries
// LZMA and then FastLZ under one byte limit.
bool UtilCompressBytes(const void* data, size_t length, Vantor::AutoBuffer& out)
{
    out.SetWritten(0);
    if (length == 0)
        return true;
    if (length > 0xFFFFFFFFull)
        return false;
    return Vantor::Compression::LZMA::Compress(data, unsigned(length), out, 5, 65536);
}

uint64_t UtilDecompressLimit(double number)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // here.
    if (!(number >= 1.0))
        return 1;
    // This is 2^64; converting a double that large to uint64_t is undefined, so it is caught
    // before the cast.
    if (number >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(number);
}

bool UtilDecompressBytes(const void* data, size_t length, uint64_t limit, Vantor::AutoBuffer& out)
{
    out.SetWritten(0);
    if (length == 0)
        return true;
    if (length > 0xFFFFFFFFull)
        return false;
    if (limit == 0)
        limit = kUtilDecompressDefaultLimit;
    if (Vantor::Compression::LZMA::Extract(data, unsigned(length), out, nullptr, limit))
        return true;
    // FastLZ only for data that looks like it; its size is known exactly
    // before any room is taken.
    if (!Vantor::Compression::FastLZ::Is(data, unsigned(length)))
        return false;
    // The LZMA attempt may have written part of an output before failing, so FastLZ starts from an
    // empty buffer.
    out.SetPos(0);
    out.SetWritten(0);
    return Vantor::Compression::FastLZ::Extract(data, unsigned(length), out, limit);
}

void UtilBase64EncodeBytes(const void* data, size_t length, bool newlines, std::string& out)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    if (length == 0)
        return;
    // The exact final size: 55 bytes with newlines need 54 / 54 = 1 line feed and 4 * 19 = 76
    // characters, 77 in all.
    out.reserve((newlines ? (length - 1) / 54 : 0) + 4 * ((length + 2) / 3));
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; i += 3)
    {
        if (newlines && i > 0 && i % 54 == 0)
            out += '\n';
        // Three bytes form 24 bits, read out as four groups of six. A lone "M" (77) gives "TQ==".
        unsigned v = unsigned(p[i]) << 16;
        size_t left = length - i;
        if (left > 1)
            v |= unsigned(p[i + 1]) << 8;
        if (left > 2)
            v |= p[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += left > 1 ? alphabet[(v >> 6) & 63] : '=';
        out += left > 2 ? alphabet[v & 63] : '=';
    }
}
