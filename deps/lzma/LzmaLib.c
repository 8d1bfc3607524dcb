/* LzmaLib.c -- one-call LZMA helpers, the heap allocator and incremental
 * decoders over the LZMA SDK sources. */

#include "LzmaLib.h"

#include <stdlib.h>
#include <string.h>

#include "LzmaDec.h"
#include "LzmaEnc.h"

/* ---- Allocator: the SDK asks for memory through an ISzAlloc. ---- */

static void *SzAlloc(void *p, size_t size)
{
  (void)p;
  if (size == 0)
    return NULL;
  return malloc(size);
}

static void SzFree(void *p, void *address)
{
  (void)p;
  free(address);
}

static ISzAlloc g_Alloc = { SzAlloc, SzFree };

/* ---- One-call helpers ---- */

int LzmaCompress(unsigned char *dest, size_t *destLen, const unsigned char *src, size_t srcLen,
                 unsigned char *outProps, size_t *outPropsSize,
                 int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
{
  CLzmaEncProps props;
  SizeT dLen = *destLen;
  SizeT pLen = *outPropsSize;
  SRes res;

  LzmaEncProps_Init(&props);
  props.level = level;
  props.dictSize = dictSize;
  props.lc = lc;
  props.lp = lp;
  props.pb = pb;
  props.fb = fb;
  props.numThreads = numThreads;

  res = LzmaEncode(dest, &dLen, src, srcLen, &props, outProps, &pLen, 0, NULL, &g_Alloc, &g_Alloc);
  *destLen = dLen;
  *outPropsSize = pLen;
  return res;
}

int LzmaUncompress(unsigned char *dest, size_t *destLen, const unsigned char *src, size_t *srcLen,
                   const unsigned char *props, size_t propsSize)
{
  ELzmaStatus status;
  SizeT dLen = *destLen;
  SizeT sLen = *srcLen;
  SRes res = LzmaDecode(dest, &dLen, src, &sLen, props, (unsigned)propsSize, LZMA_FINISH_ANY, &status, &g_Alloc);
  *destLen = dLen;
  *srcLen = sLen;
  return res;
}

/* ---- Incremental decoders ---- */

struct LzmaLibDecoder
{
  CLzmaDec dec;
  int ownsWindow;
  size_t windowTarget;        /* the window's final size */
  unsigned long long total;   /* bytes the stream is declared to unpack to */
  unsigned long long produced;
};

enum { kFirstWindow = 1 << 16 };

static LzmaLibDecoder *NewDecoder(const unsigned char *props, int *result)
{
  LzmaLibDecoder *d = (LzmaLibDecoder *)calloc(1, sizeof(*d));
  SRes res;
  if (d == NULL)
  {
    *result = LZMALIB_ERROR_MEM;
    return NULL;
  }
  LzmaDec_Construct(&d->dec);
  res = LzmaDec_AllocateProbs(&d->dec, props, LZMA_PROPS_SIZE, &g_Alloc);
  if (res != SZ_OK)
  {
    free(d);
    *result = res;
    return NULL;
  }
  LzmaDec_Init(&d->dec);
  *result = LZMALIB_OK;
  return d;
}

LzmaLibDecoder *LzmaLibDecoder_Create(const unsigned char *props, int *result)
{
  return NewDecoder(props, result);
}

int LzmaLibDecoder_DecodeInPlace(LzmaLibDecoder *d, unsigned char *out, size_t *outPos, size_t outLimit,
                                 const unsigned char *src, size_t *srcLen, int *status)
{
  ELzmaStatus st = LZMA_STATUS_NOT_SPECIFIED;
  SizeT sLen = *srcLen;
  SRes res;

  if (d->ownsWindow || *outPos > outLimit)
    return LZMALIB_ERROR_PARAM;

  /* The output block is the dictionary; it never wraps because it holds the
   * whole output from its first byte. */
  d->dec.dic = out;
  d->dec.dicBufSize = outLimit;
  d->dec.dicPos = *outPos;
  res = LzmaDec_DecodeToDic(&d->dec, outLimit, src, &sLen, LZMA_FINISH_ANY, &st);
  *outPos = d->dec.dicPos;
  d->dec.dic = NULL;
  *srcLen = sLen;
  *status = (int)st;
  return res;
}

LzmaLibDecoder *LzmaLibDecoder_CreateWindowed(const unsigned char *props, unsigned long long totalSize,
                                              int *result)
{
  CLzmaProps p;
  LzmaLibDecoder *d;
  size_t target, first;
  SRes res = LzmaProps_Decode(&p, props, LZMA_PROPS_SIZE);
  if (res != SZ_OK)
  {
    *result = res;
    return NULL;
  }
  d = NewDecoder(props, result);
  if (d == NULL)
    return NULL;

  /* A window of the dictionary size is all the stream can refer back to; a
   * stream shorter than its dictionary never needs more than its own size. */
  target = p.dicSize;
  if (totalSize < (unsigned long long)target)
    target = (size_t)totalSize;
  if (target == 0)
    target = 1;
  first = target < kFirstWindow ? target : kFirstWindow;

  d->dec.dic = (Byte *)malloc(first);
  if (d->dec.dic == NULL)
  {
    LzmaDec_FreeProbs(&d->dec, &g_Alloc);
    free(d);
    *result = LZMALIB_ERROR_MEM;
    return NULL;
  }
  d->dec.dicBufSize = first;
  d->dec.dicPos = 0;
  d->ownsWindow = 1;
  d->windowTarget = target;
  d->total = totalSize;
  d->produced = 0;
  return d;
}

int LzmaLibDecoder_DecodeWindow(LzmaLibDecoder *d, const unsigned char *src, size_t *srcLen, size_t maxOut,
                                const unsigned char **out, size_t *outLen, int *status)
{
  ELzmaStatus st = LZMA_STATUS_NOT_SPECIFIED;
  SizeT sLen = *srcLen;
  SizeT start, limit;
  unsigned long long remaining;
  SRes res;

  *out = NULL;
  *outLen = 0;
  if (!d->ownsWindow)
    return LZMALIB_ERROR_PARAM;

  /* Never past the declared size: a window smaller than the dictionary is
   * only safe while the output stays inside it. */
  remaining = d->total - d->produced;
  if ((unsigned long long)maxOut > remaining)
    maxOut = (size_t)remaining;

  if (maxOut > 0 && d->dec.dicPos == d->dec.dicBufSize)
  {
    if (d->dec.dicBufSize < d->windowTarget)
    {
      /* Not wrapped yet: grow the window, keeping what it holds. */
      size_t next = d->dec.dicBufSize * 2;
      Byte *grown;
      if (next > d->windowTarget || next < d->dec.dicBufSize)
        next = d->windowTarget;
      grown = (Byte *)realloc(d->dec.dic, next);
      if (grown == NULL)
        return LZMALIB_ERROR_MEM;
      d->dec.dic = grown;
      d->dec.dicBufSize = next;
    }
    else
    {
      d->dec.dicPos = 0;
    }
  }

  start = d->dec.dicPos;
  limit = d->dec.dicBufSize;
  if (limit - start > maxOut)
    limit = start + maxOut;

  res = LzmaDec_DecodeToDic(&d->dec, limit, src, &sLen, LZMA_FINISH_ANY, &st);
  *out = d->dec.dic + start;
  *outLen = d->dec.dicPos - start;
  d->produced += *outLen;
  *srcLen = sLen;
  *status = (int)st;
  return res;
}

void LzmaLibDecoder_Destroy(LzmaLibDecoder *d)
{
  if (d == NULL)
    return;
  LzmaDec_FreeProbs(&d->dec, &g_Alloc);
  if (d->ownsWindow)
    free(d->dec.dic);
  free(d);
}
