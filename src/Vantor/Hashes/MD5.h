#pragma once

#include "Vantor/Common.h"

#include <cstdint>

// MD5 (RFC 1321).
struct md5_context
{
	uint64_t total[2];	 // bytes hashed: low and high 32-bit halves
	uint64_t state[4];	 // chaining values A, B, C, D (32-bit values)
	unsigned char buffer[64];
	unsigned char ipad[64]; // keyed hashing; unused
	unsigned char opad[64];
};

VANTOR_EXPORT void md5_starts( md5_context* ctx );
VANTOR_EXPORT void md5_update( md5_context* ctx, const unsigned char* pInput, int iLength );
VANTOR_EXPORT void md5_finish( md5_context* ctx, unsigned char digest[16] );

// One-shot digest; the context on the stack is wiped afterwards.
VANTOR_EXPORT void md5( const unsigned char* pInput, int iLength, unsigned char digest[16] );

// The first four digest bytes as a little-endian number; the third argument
// has no effect.
VANTOR_EXPORT unsigned int md5hash( const void* pInput, int iLength, unsigned int iUnused );
VANTOR_EXPORT unsigned int md5_32( const void* pInput, int iLength, unsigned int iUnused, unsigned int* pOut );
