/* fastlz.h -- the project's codec of the FastLZ format.
 *
 * A FastLZ stream is a raw sequence of instructions with no header, length or
 * checksum. Bits 7-5 of the first byte mark the level (000 level 1, 001 level 2);
 * the first instruction is always a literal run.
 */
#ifndef FOYER_DEPS_FASTLZ_H
#define FOYER_DEPS_FASTLZ_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room that always holds the compressed form of `length` bytes. */
#define FASTLZ_BOUND(length) ((length) + (length) / 32 + 2)

/* Compresses `length` bytes at level 1 or 2 into `output`, which must have room
 * for FASTLZ_BOUND(length) bytes. Returns the compressed size, or 0 for an
 * empty input or a level other than 1 and 2. */
int fastlz_compress_level(int level, const void *input, int length, void *output);

/* The same with the output room given: never writes past `maxout` bytes and
 * returns 0 when the compressed form would not fit. */
int fastlz_compress_level_bounded(int level, const void *input, int length, void *output, int maxout);

/* Decompresses a level 1 or level 2 stream into `output` (room `maxout`).
 * Returns the decompressed size, or 0 when the data is damaged or the output
 * would not fit. Never reads or writes out of bounds. */
int fastlz_decompress(const void *input, int length, void *output, int maxout);

/* Outcome of fastlz_decompress_checked. */
enum
{
  FASTLZ_OK = 0,
  FASTLZ_ERROR_DATA = 1,   /* damaged, truncated or not a FastLZ stream */
  FASTLZ_ERROR_OUTPUT = 2  /* valid so far, but the output needs more than maxout */
};

/* fastlz_decompress that tells damaged data from output that would not fit, so
 * that a caller growing its output stops at once on damage. On FASTLZ_OK,
 * *produced is the decompressed size; otherwise it is 0. */
int fastlz_decompress_checked(const void *input, int length, void *output, int maxout, int *produced);

/* fastlz_decompress_checked in steps: *in_pos and *out_pos (both 0 at the
 * start) say where a previous call stopped, and output holds the *out_pos
 * bytes produced so far within its maxout bytes of room. FASTLZ_ERROR_OUTPUT
 * leaves both at the first instruction that did not fit (nothing of it is
 * written), so the caller gives more room, keeping the bytes produced, and
 * calls again; FASTLZ_OK sets *out_pos to the decompressed size. */
int fastlz_decompress_resume(const void *input, int length, void *output, int maxout, int *in_pos, int *out_pos);

/* The exact decompressed size of a stream, found in one pass without
 * decoding: FASTLZ_OK with *size set, FASTLZ_ERROR_DATA for a stream that
 * fastlz_decompress would refuse as damaged, FASTLZ_ERROR_OUTPUT for one
 * that would unpack to more than INT_MAX bytes. */
int fastlz_decompressed_size(const void *input, int length, size_t *size);

#ifdef __cplusplus
}
#endif

#endif
