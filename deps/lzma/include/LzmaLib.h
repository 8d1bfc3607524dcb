/* LzmaLib.h -- one-call LZMA helpers and incremental decoders over the LZMA SDK.
 *
 * The SDK's own headers live in a folder that also holds another library's
 * headers, so nothing outside this library includes them: everything the
 * project needs from the SDK goes through the functions below.
 */
#ifndef FOYER_DEPS_LZMALIB_H
#define FOYER_DEPS_LZMALIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LZMALIB_PROPS_SIZE 5

/* Result codes (the SDK's SZ_* values). */
enum
{
  LZMALIB_OK = 0,
  LZMALIB_ERROR_DATA = 1,
  LZMALIB_ERROR_MEM = 2,
  LZMALIB_ERROR_UNSUPPORTED = 4,
  LZMALIB_ERROR_PARAM = 5,
  LZMALIB_ERROR_INPUT_EOF = 6,
  LZMALIB_ERROR_OUTPUT_EOF = 7
};

/* Decoder status after a call (the SDK's ELzmaStatus values). */
enum
{
  LZMALIB_STATUS_NOT_SPECIFIED = 0,
  LZMALIB_STATUS_FINISHED_WITH_MARK = 1,
  LZMALIB_STATUS_NOT_FINISHED = 2,
  LZMALIB_STATUS_NEEDS_MORE_INPUT = 3,
  LZMALIB_STATUS_MAYBE_FINISHED_WITHOUT_MARK = 4
};

/* Compresses src into dest (room *destLen; on return the stream's size) as a raw
 * LZMA stream without end marker, and writes the encoded properties to outProps
 * (room *outPropsSize, at least LZMALIB_PROPS_SIZE; on return their size). */
int LzmaCompress(unsigned char *dest, size_t *destLen, const unsigned char *src, size_t srcLen,
                 unsigned char *outProps, size_t *outPropsSize,
                 int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads);

/* Decodes at most *destLen bytes of a raw LZMA stream. On return *destLen holds
 * the bytes produced and *srcLen the bytes consumed. A stream that ends (end
 * marker) before *destLen bytes gives LZMALIB_OK with fewer bytes: callers that
 * know the size compare. Input that runs out gives LZMALIB_ERROR_INPUT_EOF. */
int LzmaUncompress(unsigned char *dest, size_t *destLen, const unsigned char *src, size_t *srcLen,
                   const unsigned char *props, size_t propsSize);

typedef struct LzmaLibDecoder LzmaLibDecoder;

/* A decoder whose dictionary is the caller's output block itself. Each call
 * continues the stream into out[*outPos .. outLimit); out[0 .. *outPos) must
 * hold everything decoded so far. The block may move and grow between calls
 * (it is passed anew every time), so the caller can grow its output as the
 * data actually arrives instead of trusting a declared size. */
LzmaLibDecoder *LzmaLibDecoder_Create(const unsigned char *props, int *result);
int LzmaLibDecoder_DecodeInPlace(LzmaLibDecoder *dec, unsigned char *out, size_t *outPos, size_t outLimit,
                                 const unsigned char *src, size_t *srcLen, int *status);

/* A decoder that owns a sliding window, for streaming to a file. totalSize is
 * the size the stream is declared to unpack to: the window never grows past it
 * nor past the dictionary size, and it grows only as output is produced. Each
 * call produces at most maxOut bytes; *out points at them inside the window and
 * stays valid until the next call. */
LzmaLibDecoder *LzmaLibDecoder_CreateWindowed(const unsigned char *props, unsigned long long totalSize,
                                              int *result);
int LzmaLibDecoder_DecodeWindow(LzmaLibDecoder *dec, const unsigned char *src, size_t *srcLen, size_t maxOut,
                                const unsigned char **out, size_t *outLen, int *status);

void LzmaLibDecoder_Destroy(LzmaLibDecoder *dec);

#ifdef __cplusplus
}
#endif

#endif
