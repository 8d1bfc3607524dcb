/* fastlz.c -- the project's codec of the FastLZ format.
 *
 * Instructions, after the first byte's level marker:
 *   C < 32   literal run: the next C + 1 bytes as they are.
 *   C >= 32  match: L = C >> 5, H = C & 31; length L + 2, or for L = 7 an
 *            extension (level 1: one byte E, length 9 + E; level 2: bytes
 *            summed while each is 255, length 9 + sum); then a byte D and the
 *            distance H * 256 + D + 1. Level 2 escapes H = 31, D = 255 to a far
 *            distance: two more bytes X (big-endian), distance X + 8192.
 * A match copies byte by byte from behind the output position, so a distance
 * shorter than the length repeats.
 */

#include "fastlz.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#define MAX_LITERAL_RUN 32
#define MIN_MATCH 3
#define L1_MAX_DISTANCE 8192
#define L1_MAX_LENGTH 264
#define L2_MAX_NEAR 8191
#define L2_FAR_BASE 8192
#define L2_MAX_FAR (65535 + L2_FAR_BASE)
#define FAR_MIN_MATCH 5

#define HASH_LOG 14
#define HASH_SIZE (1 << HASH_LOG)

static inline uint32_t read32(const uint8_t *p)
{
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

static inline uint64_t read64(const uint8_t *p)
{
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

static inline uint32_t hash3(const uint8_t *p)
{
  uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
  return (v * 2654435761u) >> (32 - HASH_LOG);
}

/* ---------------------------------------------------------------- encoder */

typedef struct
{
  uint8_t *op;
  uint8_t *op_end;
} Out;

static int emit_literals(Out *o, const uint8_t *src, size_t count)
{
  while (count > 0)
  {
    size_t run = count > MAX_LITERAL_RUN ? MAX_LITERAL_RUN : count;
    if ((size_t)(o->op_end - o->op) < run + 1)
      return 0;
    *o->op++ = (uint8_t)(run - 1);
    memcpy(o->op, src, run);
    o->op += run;
    src += run;
    count -= run;
  }
  return 1;
}

/* One match instruction of `len` (>= 3) bytes at `dist`, within the level's limits. */
static int emit_one_match(Out *o, int level, size_t len, size_t dist)
{
  int far = level == 2 && dist > L2_MAX_NEAR;
  size_t v = far ? (size_t)(31u << 8) | 255u : dist - 1;
  size_t need = 2 + (far ? 2 : 0);
  if (len >= 9)
    need += level == 2 ? 1 + (len - 9) / 255 : 1;
  if ((size_t)(o->op_end - o->op) < need)
    return 0;

  if (len < 9)
  {
    *o->op++ = (uint8_t)(((len - 2) << 5) | (v >> 8));
  }
  else
  {
    size_t rest = len - 9;
    *o->op++ = (uint8_t)((7u << 5) | (v >> 8));
    if (level == 2)
    {
      while (rest >= 255)
      {
        *o->op++ = 255;
        rest -= 255;
      }
    }
    *o->op++ = (uint8_t)rest;
  }
  *o->op++ = (uint8_t)(v & 255);
  if (far)
  {
    size_t x = dist - L2_FAR_BASE;
    *o->op++ = (uint8_t)(x >> 8);
    *o->op++ = (uint8_t)(x & 255);
  }
  return 1;
}

static int emit_match(Out *o, int level, size_t len, size_t dist)
{
  if (level == 1)
  {
    /* Level 1 caps one instruction at 264 bytes; cut so no piece is below 3. */
    while (len > L1_MAX_LENGTH)
    {
      if (!emit_one_match(o, level, L1_MAX_LENGTH - 2, dist))
        return 0;
      len -= L1_MAX_LENGTH - 2;
    }
  }
  return emit_one_match(o, level, len, dist);
}

static size_t match_length(const uint8_t *a, const uint8_t *b, const uint8_t *end)
{
  const uint8_t *start = b;
  while (end - b >= 8)
  {
    uint64_t x = read64(a) ^ read64(b);
    if (x != 0)
      return (size_t)(b - start) + ((size_t)__builtin_ctzll(x) >> 3);
    a += 8;
    b += 8;
  }
  while (b < end && *a == *b)
  {
    a++;
    b++;
  }
  return (size_t)(b - start);
}

int fastlz_compress_level_bounded(int level, const void *input, int length, void *output, int maxout)
{
  const uint8_t *in = (const uint8_t *)input;
  const uint8_t *in_end;
  const uint8_t *ip;
  const uint8_t *anchor;
  const uint8_t *hash_end;
  size_t max_dist;
  uint32_t htab[HASH_SIZE];
  Out o;

  if (input == NULL || output == NULL || length <= 0 || maxout <= 0 || (level != 1 && level != 2))
    return 0;

  o.op = (uint8_t *)output;
  o.op_end = o.op + maxout;
  in_end = in + length;
  max_dist = level == 1 ? L1_MAX_DISTANCE : L2_MAX_FAR;
  memset(htab, 0, sizeof(htab));

  /* Position 0 is always a literal: a match needs something behind it. */
  anchor = in;
  ip = in + 1;
  hash_end = length >= 4 ? in_end - 3 : in;  /* read32 at a hashed position stays in bounds */
  while (ip < hash_end)
  {
    uint32_t h = hash3(ip);
    const uint8_t *ref = in + htab[h];
    size_t dist = (size_t)(ip - ref);
    htab[h] = (uint32_t)(ip - in);

    if (dist == 0 || dist > max_dist || (read32(ref) & 0xFFFFFFu) != (read32(ip) & 0xFFFFFFu))
    {
      ip++;
      continue;
    }

    {
      size_t len = MIN_MATCH + match_length(ref + MIN_MATCH, ip + MIN_MATCH, in_end);
      if (level == 2 && dist > L2_MAX_NEAR && len < FAR_MIN_MATCH)
      {
        ip++;
        continue;
      }
      if (!emit_literals(&o, anchor, (size_t)(ip - anchor)) || !emit_match(&o, level, len, dist))
        return 0;
      ip += len;
      anchor = ip;
      /* Remember the last positions of the match for the next search. */
      if (ip < hash_end)
      {
        htab[hash3(ip - 2)] = (uint32_t)(ip - 2 - in);
        htab[hash3(ip - 1)] = (uint32_t)(ip - 1 - in);
      }
    }
  }
  if (!emit_literals(&o, anchor, (size_t)(in_end - anchor)))
    return 0;

  /* The level marker shares the first byte with the first literal run. */
  *(uint8_t *)output |= (uint8_t)((level - 1) << 5);
  return (int)(o.op - (uint8_t *)output);
}

int fastlz_compress_level(int level, const void *input, int length, void *output)
{
  if (length <= 0)
    return 0;
  return fastlz_compress_level_bounded(level, input, length, output, FASTLZ_BOUND(length));
}

/* ---------------------------------------------------------------- decoder */

static inline void copy_match(uint8_t *op, size_t dist, size_t len, uint8_t *op_end)
{
  const uint8_t *ref = op - dist;
  if (dist >= 8 && (size_t)(op_end - op) >= len + 8)
  {
    /* Eight bytes at a time: each chunk's source lies wholly behind its
     * destination, and the spill past `len` stays inside the output. */
    uint8_t *end = op + len;
    do
    {
      memcpy(op, ref, 8);
      op += 8;
      ref += 8;
    } while (op < end);
  }
  else if (dist == 1)
  {
    memset(op, *ref, len);
  }
  else
  {
    while (len--)
      *op++ = *ref++;
  }
}

static inline __attribute__((always_inline)) int decode(const uint8_t *ip, const uint8_t *ip_end, uint8_t *out,
                                                        uint8_t *op, uint8_t *op_end, const int level2, const int first,
                                                        const uint8_t **stop, size_t *produced)
{
  /* inst: the control byte of the instruction being decoded, where a call
   * that ran out of output room stops (nothing of that instruction is
   * written), so a later call with more room goes on from there. */
  const uint8_t *inst = ip;
  uint32_t ctrl = first ? (*ip++ & 31u) : *ip++;

  for (;;)
  {
    if (ctrl < 32)
    {
      size_t run = (size_t)ctrl + 1;
      if ((size_t)(ip_end - ip) < run)
        return FASTLZ_ERROR_DATA;
      if ((size_t)(op_end - op) < run)
        {
        *stop = inst;
        *produced = (size_t)(op - out);
        return FASTLZ_ERROR_OUTPUT;
      }
      if ((size_t)(ip_end - ip) >= MAX_LITERAL_RUN && (size_t)(op_end - op) >= MAX_LITERAL_RUN)
        memcpy(op, ip, MAX_LITERAL_RUN);
      else
        memcpy(op, ip, run);
      op += run;
      ip += run;
    }
    else
    {
      size_t len = (size_t)(ctrl >> 5) + 2;
      size_t high = (size_t)(ctrl & 31) << 8;
      size_t dist;
      uint32_t code;

      if (len == 9)
      {
        if (level2)
        {
          do
          {
            if (ip >= ip_end)
              return FASTLZ_ERROR_DATA;
            code = *ip++;
            len += code;
          } while (code == 255);
        }
        else
        {
          if (ip >= ip_end)
            return FASTLZ_ERROR_DATA;
          len += *ip++;
        }
      }
      if (ip >= ip_end)
        return FASTLZ_ERROR_DATA;
      code = *ip++;
      dist = high + code + 1;
      if (level2 && code == 255 && high == (31u << 8))
      {
        if (ip_end - ip < 2)
          return FASTLZ_ERROR_DATA;
        dist = (((size_t)ip[0] << 8) | ip[1]) + L2_FAR_BASE;
        ip += 2;
      }
      if (dist > (size_t)(op - out))
        return FASTLZ_ERROR_DATA;
      if ((size_t)(op_end - op) < len)
        {
        *stop = inst;
        *produced = (size_t)(op - out);
        return FASTLZ_ERROR_OUTPUT;
      }
      copy_match(op, dist, len, op_end);
      op += len;
    }

    if (ip >= ip_end)
      break;
    inst = ip;
    ctrl = *ip++;
  }
  *stop = ip;
  *produced = (size_t)(op - out);
  return FASTLZ_OK;
}

int fastlz_decompress_checked(const void *input, int length, void *output, int maxout, int *produced)
{
  int in_pos = 0, out_pos = 0;
  int res;

  *produced = 0;
  if (input == NULL || length <= 0)
    return FASTLZ_ERROR_DATA;
  res = fastlz_decompress_resume(input, length, output, maxout, &in_pos, &out_pos);
  if (res == FASTLZ_OK)
    *produced = out_pos;
  return res;
}

int fastlz_decompress_resume(const void *input, int length, void *output, int maxout, int *in_pos, int *out_pos)
{
  const uint8_t *in = (const uint8_t *)input;
  const uint8_t *stop = in;
  size_t size = 0;
  int level, res;

  if (input == NULL || length <= 0 || *in_pos < 0 || *in_pos >= length || *out_pos < 0)
    return FASTLZ_ERROR_DATA;
  level = (in[0] >> 5) + 1;
  if (level != 1 && level != 2)
    return FASTLZ_ERROR_DATA;
  if (output == NULL || maxout <= *out_pos)
    return FASTLZ_ERROR_OUTPUT;

  /* One copy of the loop per level, each with its level fixed. */
  if (level == 2)
    res = decode(in + *in_pos, in + length, (uint8_t *)output, (uint8_t *)output + *out_pos, (uint8_t *)output + maxout, 1,
                 *in_pos == 0, &stop, &size);
  else
    res = decode(in + *in_pos, in + length, (uint8_t *)output, (uint8_t *)output + *out_pos, (uint8_t *)output + maxout, 0,
                 *in_pos == 0, &stop, &size);
  if (res != FASTLZ_ERROR_DATA)
  {
    *in_pos = (int)(stop - in);
    *out_pos = (int)size;
  }
  return res;
}

int fastlz_decompress(const void *input, int length, void *output, int maxout)
{
  int produced;
  if (fastlz_decompress_checked(input, length, output, maxout, &produced) != FASTLZ_OK)
    return 0;
  return produced;
}

int fastlz_decompressed_size(const void *input, int length, size_t *size)
{
  const uint8_t *ip = (const uint8_t *)input;
  const uint8_t *ip_end;
  size_t out = 0;
  uint32_t ctrl;
  int level2;

  *size = 0;
  if (input == NULL || length <= 0)
    return FASTLZ_ERROR_DATA;
  ip_end = ip + length;
  level2 = (*ip >> 5);
  if (level2 != 0 && level2 != 1)
    return FASTLZ_ERROR_DATA;
  ctrl = *ip++ & 31;

  /* The decoder's walk without its writes: literal runs are skipped whole,
   * matches only counted, and every check that can fail on damage is kept. */
  for (;;)
  {
    if (ctrl < 32)
    {
      size_t run = (size_t)ctrl + 1;
      if ((size_t)(ip_end - ip) < run)
        return FASTLZ_ERROR_DATA;
      ip += run;
      out += run;
    }
    else
    {
      size_t len = (size_t)(ctrl >> 5) + 2;
      size_t high = (size_t)(ctrl & 31) << 8;
      size_t dist;
      uint32_t code;

      if (len == 9)
      {
        if (level2)
        {
          do
          {
            if (ip >= ip_end)
              return FASTLZ_ERROR_DATA;
            code = *ip++;
            len += code;
          } while (code == 255);
        }
        else
        {
          if (ip >= ip_end)
            return FASTLZ_ERROR_DATA;
          len += *ip++;
        }
      }
      if (ip >= ip_end)
        return FASTLZ_ERROR_DATA;
      code = *ip++;
      dist = high + code + 1;
      if (level2 && code == 255 && high == (31u << 8))
      {
        if (ip_end - ip < 2)
          return FASTLZ_ERROR_DATA;
        dist = (((size_t)ip[0] << 8) | ip[1]) + L2_FAR_BASE;
        ip += 2;
      }
      if (dist > out)
        return FASTLZ_ERROR_DATA;
      out += len;
    }
    if (out > (size_t)INT_MAX)
      return FASTLZ_ERROR_OUTPUT;
    if (ip >= ip_end)
      break;
    ctrl = *ip++;
  }
  *size = out;
  return FASTLZ_OK;
}
