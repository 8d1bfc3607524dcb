/*
 * Computes MD5 digests incrementally. md5_starts sets the chaining values, md5_update feeds
 * 64-byte blocks to md5_process and keeps any remainder in the context's buffer, and md5_finish
 * adds the padding and bit length through md5_update before writing out the state. The low six
 * bits of the byte count double as the fill level of the buffer, so the two must stay in step. md5
 * runs the whole sequence, and md5hash and md5_32 reduce its digest to one number.
 */
#include "Vantor/Hashes/MD5.h"

#include <cstring>
#include <strings.h>

namespace
{
	inline uint32_t GetLE32( const unsigned char* p )
	{
		// Assembling the word from single bytes gives the same value on any host byte order and
		// needs no alignment.
		return (uint32_t) p[0] | ( (uint32_t) p[1] << 8 ) | ( (uint32_t) p[2] << 16 ) | ( (uint32_t) p[3] << 24 );
	}

	inline void PutLE32( uint32_t v, unsigned char* p )
	{
		p[0] = (unsigned char) v;
		p[1] = (unsigned char) ( v >> 8 );
		p[2] = (unsigned char) ( v >> 16 );
		p[3] = (unsigned char) ( v >> 24 );
	}

	inline uint32_t Rotl( uint32_t x, int n )
	{
		// n must lie between 1 and 31, as a shift by 32 is undefined; the steps below use 4 to 23.
		return ( x << n ) | ( x >> ( 32 - n ) );
	}

	// One 64-byte block. The chaining values are kept in 64-bit words but all
	// arithmetic is done in 32 bits.
	void md5_process( md5_context* ctx, const unsigned char data[64] )
	{
		uint32_t X[16];
		for ( int i = 0; i < 16; i++ )
			X[i] = GetLE32( data + i * 4 );

		// The block is worked on in copies, because the old chaining values are still needed at
		// the end, where they are added to the result.
		uint32_t A = (uint32_t) ctx->state[0];
		uint32_t B = (uint32_t) ctx->state[1];
		uint32_t C = (uint32_t) ctx->state[2];
		uint32_t D = (uint32_t) ctx->state[3];

// Takes the bits of y where x is 1 and those of z where x is 0, without needing a NOT. F2 selects
// in the same way, with z choosing between x and y.
#define F1( x, y, z ) ( z ^ ( x & ( y ^ z ) ) )
#define F2( x, y, z ) ( y ^ ( z & ( x ^ y ) ) )
#define F3( x, y, z ) ( x ^ y ^ z )
#define F4( x, y, z ) ( y ^ ( x | ~z ) )
// Updates only a. The calls rotate the order of A, B, C and D instead of moving values between
// variables, so the order of the steps matters.
#define STEP( f, a, b, c, d, k, s, t )                                                                                 \
	a += f( b, c, d ) + X[k] + t;                                                                                      \
	a = Rotl( a, s ) + b;

		// Four rounds of 16 steps, each using every message word once. The first takes the words
		// in order; the others advance the index by 5, 3 and 7 modulo 16, so the second reads 1,
		// 6, 11, 0 and so on.
		STEP( F1, A, B, C, D, 0, 7, 0xD76AA478 )
		STEP( F1, D, A, B, C, 1, 12, 0xE8C7B756 )
		STEP( F1, C, D, A, B, 2, 17, 0x242070DB )
		STEP( F1, B, C, D, A, 3, 22, 0xC1BDCEEE )
		STEP( F1, A, B, C, D, 4, 7, 0xF57C0FAF )
		STEP( F1, D, A, B, C, 5, 12, 0x4787C62A )
		STEP( F1, C, D, A, B, 6, 17, 0xA8304613 )
		STEP( F1, B, C, D, A, 7, 22, 0xFD469501 )
		STEP( F1, A, B, C, D, 8, 7, 0x698098D8 )
		STEP( F1, D, A, B, C, 9, 12, 0x8B44F7AF )
		STEP( F1, C, D, A, B, 10, 17, 0xFFFF5BB1 )
		STEP( F1, B, C, D, A, 11, 22, 0x895CD7BE )
		STEP( F1, A, B, C, D, 12, 7, 0x6B901122 )
		STEP( F1, D, A, B, C, 13, 12, 0xFD987193 )
		STEP( F1, C, D, A, B, 14, 17, 0xA679438E )
		STEP( F1, B, C, D, A, 15, 22, 0x49B40821 )

		STEP( F2, A, B, C, D, 1, 5, 0xF61E2562 )
		STEP( F2, D, A, B, C, 6, 9, 0xC040B340 )
		STEP( F2, C, D, A, B, 11, 14, 0x265E5A51 )
		STEP( F2, B, C, D, A, 0, 20, 0xE9B6C7AA )
		STEP( F2, A, B, C, D, 5, 5, 0xD62F105D )
		STEP( F2, D, A, B, C, 10, 9, 0x02441453 )
		STEP( F2, C, D, A, B, 15, 14, 0xD8A1E681 )
		STEP( F2, B, C, D, A, 4, 20, 0xE7D3FBC8 )
		STEP( F2, A, B, C, D, 9, 5, 0x21E1CDE6 )
		STEP( F2, D, A, B, C, 14, 9, 0xC33707D6 )
		STEP( F2, C, D, A, B, 3, 14, 0xF4D50D87 )
		STEP( F2, B, C, D, A, 8, 20, 0x455A14ED )
		STEP( F2, A, B, C, D, 13, 5, 0xA9E3E905 )
		STEP( F2, D, A, B, C, 2, 9, 0xFCEFA3F8 )
		STEP( F2, C, D, A, B, 7, 14, 0x676F02D9 )
		STEP( F2, B, C, D, A, 12, 20, 0x8D2A4C8A )

		STEP( F3, A, B, C, D, 5, 4, 0xFFFA3942 )
		STEP( F3, D, A, B, C, 8, 11, 0x8771F681 )
		STEP( F3, C, D, A, B, 11, 16, 0x6D9D6122 )
		STEP( F3, B, C, D, A, 14, 23, 0xFDE5380C )
		STEP( F3, A, B, C, D, 1, 4, 0xA4BEEA44 )
		STEP( F3, D, A, B, C, 4, 11, 0x4BDECFA9 )
		STEP( F3, C, D, A, B, 7, 16, 0xF6BB4B60 )
		STEP( F3, B, C, D, A, 10, 23, 0xBEBFBC70 )
		STEP( F3, A, B, C, D, 13, 4, 0x289B7EC6 )
		STEP( F3, D, A, B, C, 0, 11, 0xEAA127FA )
		STEP( F3, C, D, A, B, 3, 16, 0xD4EF3085 )
		STEP( F3, B, C, D, A, 6, 23, 0x04881D05 )
		STEP( F3, A, B, C, D, 9, 4, 0xD9D4D039 )
		STEP( F3, D, A, B, C, 12, 11, 0xE6DB99E5 )
		STEP( F3, C, D, A, B, 15, 16, 0x1FA27CF8 )
		STEP( F3, B, C, D, A, 2, 23, 0xC4AC5665 )

		STEP( F4, A, B, C, D, 0, 6, 0xF4292244 )
		STEP( F4, D, A, B, C, 7, 10, 0x432AFF97 )
		STEP( F4, C, D, A, B, 14, 15, 0xAB9423A7 )
		STEP( F4, B, C, D, A, 5, 21, 0xFC93A039 )
		STEP( F4, A, B, C, D, 12, 6, 0x655B59C3 )
		STEP( F4, D, A, B, C, 3, 10, 0x8F0CCC92 )
		STEP( F4, C, D, A, B, 10, 15, 0xFFEFF47D )
		STEP( F4, B, C, D, A, 1, 21, 0x85845DD1 )
		STEP( F4, A, B, C, D, 8, 6, 0x6FA87E4F )
		STEP( F4, D, A, B, C, 15, 10, 0xFE2CE6E0 )
		STEP( F4, C, D, A, B, 6, 15, 0xA3014314 )
		STEP( F4, B, C, D, A, 13, 21, 0x4E0811A1 )
		STEP( F4, A, B, C, D, 4, 6, 0xF7537E82 )
		STEP( F4, D, A, B, C, 11, 10, 0xBD3AF235 )
		STEP( F4, C, D, A, B, 2, 15, 0x2AD7D2BB )
		STEP( F4, B, C, D, A, 9, 21, 0xEB86D391 )

#undef F1
#undef F2
#undef F3
#undef F4
#undef STEP

		ctx->state[0] = (uint32_t) ( ctx->state[0] + A );
		ctx->state[1] = (uint32_t) ( ctx->state[1] + B );
		ctx->state[2] = (uint32_t) ( ctx->state[2] + C );
		ctx->state[3] = (uint32_t) ( ctx->state[3] + D );
	}
}

void md5_starts( md5_context* ctx )
{
	ctx->total[0] = 0;
	ctx->total[1] = 0;
	// The standard MD5 starting values. The buffer needs no clearing, since a count of zero marks
	// it as empty.
	ctx->state[0] = 0x67452301;
	ctx->state[1] = 0xEFCDAB89;
	ctx->state[2] = 0x98BADCFE;
	ctx->state[3] = 0x10325476;
}

void md5_update( md5_context* ctx, const unsigned char* pInput, int iLength )
{
	if ( iLength <= 0 ) return;

	// Bytes already waiting in the buffer: after 70 bytes in total, 6 are waiting and 58 more
	// complete the block.
	uint32_t iLeft = (uint32_t) ( ctx->total[0] & 0x3F );
	uint32_t iFill = 64 - iLeft;

	// The byte count is kept as two 32-bit halves.
	uint64_t lo = ( ctx->total[0] + (uint32_t) iLength ) & 0xFFFFFFFFu;
	// A wrapped sum is smaller than what was added: 0xFFFFFFF0 + 0x20 gives 0x10, so one is
	// carried into the high half.
	if ( lo < (uint32_t) iLength ) ctx->total[1] = ( ctx->total[1] + 1 ) & 0xFFFFFFFFu;
	ctx->total[0] = lo;

	size_t n = (size_t) iLength;
	// A waiting partial block must be completed before any new block. With 6 bytes waiting and 100
	// arriving, 58 finish the block and 42 remain.
	if ( iLeft && n >= iFill )
	{
		memcpy( ctx->buffer + iLeft, pInput, iFill );
		md5_process( ctx, ctx->buffer );
		pInput += iFill;
		n -= iFill;
		iLeft = 0;
	}

	// Whole blocks are hashed straight from the input. The loop runs only when the buffer is
	// empty, because otherwise fewer than 64 bytes are left here.
	while ( n >= 64 )
	{
		md5_process( ctx, pInput );
		pInput += 64;
		n -= 64;
	}

	if ( n > 0 ) memcpy( ctx->buffer + iLeft, pInput, n );
}

void md5_finish( md5_context* ctx, unsigned char digest[16] )
{
	static const unsigned char s_Padding[64] = { 0x80 };

	// Turns the byte count into bits, moving the top three bits of the low half into the high
	// half: 0x20000000 bytes give low 0 and high 1. This must come before the padding, which
	// md5_update also counts.
	uint32_t high = (uint32_t) ( ( ctx->total[0] >> 29 ) | ( ctx->total[1] << 3 ) );
	uint32_t low = (uint32_t) ( ctx->total[0] << 3 );

	unsigned char msglen[8];
	PutLE32( low, msglen );
	PutLE32( high, msglen + 4 );

	uint32_t last = (uint32_t) ( ctx->total[0] & 0x3F );
	// Pads to 56 bytes modulo 64, leaving eight for the length. With 10 bytes waiting, 46 are
	// added; with 60 waiting, 60 are added and the padding runs into another block. The result is
	// 1 to 64, so it fits s_Padding and the 0x80 marker is always written.
	uint32_t padn = ( last < 56 ) ? ( 56 - last ) : ( 120 - last );

	md5_update( ctx, s_Padding, (int) padn );
	// These eight bytes complete the last block exactly, so the state is final when it is written
	// out below.
	md5_update( ctx, msglen, 8 );

	PutLE32( (uint32_t) ctx->state[0], digest );
	PutLE32( (uint32_t) ctx->state[1], digest + 4 );
	PutLE32( (uint32_t) ctx->state[2], digest + 8 );
	PutLE32( (uint32_t) ctx->state[3], digest + 12 );
}

void md5( const unsigned char* pInput, int iLength, unsigned char digest[16] )
{
	md5_context ctx;
	md5_starts( &ctx );
	md5_update( &ctx, pInput, iLength );
	md5_finish( &ctx, digest );
	// Not optimised away, unlike a plain memset of a dying object.
	explicit_bzero( &ctx, sizeof( ctx ) );
}

unsigned int md5hash( const void* pInput, int iLength, unsigned int )
{
	unsigned char digest[16];
	md5( (const unsigned char*) pInput, iLength, digest );
	// A digest starting with the bytes 01 02 03 04 gives 0x04030201.
	return GetLE32( digest );
}

unsigned int md5_32( const void* pInput, int iLength, unsigned int iUnused, unsigned int* pOut )
{
	unsigned int v = md5hash( pInput, iLength, iUnused );
	if ( pOut ) *pOut = v;
	return v;
}
