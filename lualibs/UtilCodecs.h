// The byte conversions behind util.Compress, util.Decompress and
// util.Base64Encode, free of script types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Vantor/Buffer/Buffer.h"

// Without a limit from the caller, util.Decompress unpacks at most this much.
constexpr uint64_t kUtilDecompressDefaultLimit = 256ull << 20;

// One LZMA block (level 5, dictionary 65536) of the bytes; the empty input
// gives the empty output. out's written bytes are the result.
bool UtilCompressBytes(const void* data, size_t length, Vantor::AutoBuffer& out);

// The limit a script number gives: truncated, at least 1, and held inside
// 64 bits (NaN gives 1).
uint64_t UtilDecompressLimit(double number);

// An LZMA block, or else a FastLZ stream, unpacked to at most limit bytes
// (kUtilDecompressDefaultLimit when 0). The empty input gives the empty
// output; false when neither decoder accepts the data within the limit.
bool UtilDecompressBytes(const void* data, size_t length, uint64_t limit, Vantor::AutoBuffer& out);

// Standard Base64 with "=" fill; with newlines, a line feed before every
// 54 input bytes after the first (72 characters per line).
void UtilBase64EncodeBytes(const void* data, size_t length, bool newlines, std::string& out);
