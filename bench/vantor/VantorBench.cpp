/*
 * Times Vantor's string, Base64 and hash routines beside snprintf, plain C loops, OpenSSL and zlib
 * doing the same job. Each pair of benchmarks builds its input from the same generator at the same
 * size before the timed loop, so both sides see identical data. Inside the loop the result goes to
 * DoNotOptimize, which keeps the compiler from dropping the work. Except for formatting, the sizes
 * come from Arg through state.range( 0 ), and the byte total set after the loop turns the times
 * into throughput.
 */
#include "Vantor/Hasher/Hasher.h"
#include "Vantor/Hashes/CRC32.h"
#include "Vantor/Hashes/MD5.h"
#include "Vantor/String/String.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace S = Vantor::String;

// Repeats a 62-character sentence until at least n characters are there, then cuts to exactly n:
// for 64, two copies make 124 and the last 60 go. The text holds backslashes but no slash and no
// NUL, which the replace and strdup benchmarks rely on.
static std::string MakeText( size_t n )
{
	static const char words[] = "The Quick BROWN fox\\jumps Over the lazy DOG, path\\to\\file.TXT ";
	std::string s;
	while ( s.size() < n )
		s += words;
	s.resize( n );
	return s;
}

// Fills n bytes from a linear congruential generator with a fixed seed, so every run and both
// sides of a pair get the same data. The multiplication wraps modulo 2^32 by unsigned arithmetic.
static std::string MakeBytes( size_t n )
{
	std::string s( n, '\0' );
	uint32_t x = 12345;
	for ( size_t i = 0; i < n; i++ )
	{
		x = x * 1103515245u + 12345u;
		// The top byte is taken because the low bits of such a generator repeat after very short
		// periods.
		s[i] = (char) ( x >> 24 );
	}
	return s;
}

//
// Formatting: a typical message with text, integers and a float.
//

static void Format_Vantor( benchmark::State& state )
{
	for ( auto _ : state )
	{
		std::string s = S::Format::Print( "%s/cache/workshop/%llu.kva (%d of %d, %.2f%%)", "/home/user/game",
										  76561198000000000ull, 17, 250, 6.8 );
		benchmark::DoNotOptimize( s.data() );
	}
}
BENCHMARK( Format_Vantor );

static void Format_snprintf( benchmark::State& state )
{
	// One stack buffer serves all rounds; the message is 71 characters, so it is never truncated.
	char buf[4096];
	for ( auto _ : state )
	{
		int n = snprintf( buf, sizeof( buf ), "%s/cache/workshop/%llu.kva (%d of %d, %.2f%%)", "/home/user/game",
						  76561198000000000ull, 17, 250, 6.8 );
		benchmark::DoNotOptimize( n );
		benchmark::DoNotOptimize( buf );
	}
}
BENCHMARK( Format_snprintf );

//
// ToLower over 64 KiB of mixed text.
//

static void ToLower_Vantor( benchmark::State& state )
{
	std::string s = MakeText( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		S::ToLower( s );
		benchmark::DoNotOptimize( s.data() );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( ToLower_Vantor )->Arg( 64 )->Arg( 65536 );

static void ToLower_libc( benchmark::State& state )
{
	std::string src = MakeText( (size_t) state.range( 0 ) );
	char* s = strdup( src.c_str() );
	size_t n = src.size();
	for ( auto _ : state )
	{
		for ( size_t i = 0; i < n; i++ )
			s[i] = (char) tolower( (unsigned char) s[i] );
		benchmark::DoNotOptimize( s );
	}
	free( s );
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( ToLower_libc )->Arg( 64 )->Arg( 65536 );

//
// ReplaceAll of backslashes by slashes in a path-heavy text (and back, so
// every round has the same work).
//

static void ReplaceAll_Vantor( benchmark::State& state )
{
	std::string s = MakeText( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		S::ReplaceAll( s, "\\", "//" );
		S::ReplaceAll( s, "//", "\\" );
		benchmark::DoNotOptimize( s.data() );
	}
	// Twice the size, for the two passes per round. The growth in between is not counted: 256
	// characters hold 12 backslashes, so the second pass really reads 268.
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) * 2 );
}
BENCHMARK( ReplaceAll_Vantor )->Arg( 256 )->Arg( 65536 );

// The C form: strstr over the text, memcpy into a fresh buffer.
static char* ReplaceC( const char* in, const char* search, const char* repl )
{
	size_t ls = strlen( search ), lr = strlen( repl ), n = 0;
	for ( const char* p = in; ( p = strstr( p, search ) ); p += ls )
		n++;
	size_t len = strlen( in );
	char* out = (char*) malloc( len + n * lr - n * ls + 1 );
	char* o = out;
	const char* p = in;
	for ( const char* q; ( q = strstr( p, search ) ); p = q + ls )
	{
		memcpy( o, p, (size_t) ( q - p ) );
		o += q - p;
		memcpy( o, repl, lr );
		o += lr;
	}
	// Copies the tail after the last match, or the whole text if there was none, with its
	// terminator.
	strcpy( o, p );
	return out;
}

static void ReplaceAll_libc( benchmark::State& state )
{
	std::string src = MakeText( (size_t) state.range( 0 ) );
	char* s = strdup( src.c_str() );
	for ( auto _ : state )
	{
		char* a = ReplaceC( s, "\\", "//" );
		char* b = ReplaceC( a, "//", "\\" );
		// Both inputs are freed only after b is built; s then owns b, so one string is left to
		// free after the loop.
		free( a );
		free( s );
		s = b;
		benchmark::DoNotOptimize( s );
	}
	free( s );
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) * 2 );
}
BENCHMARK( ReplaceAll_libc )->Arg( 256 )->Arg( 65536 );

//
// Base64 of 48 KiB of bytes, against OpenSSL's block coder.
//

static void Base64Encode_Vantor( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		// Encoding works in place, so without a new copy each round would encode the previous
		// result.
		std::string s = src;
		S::Base64Encode( s );
		benchmark::DoNotOptimize( s.data() );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( Base64Encode_Vantor )->Arg( 49152 );

static void Base64Encode_OpenSSL( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		// Same work as the in-place form: copy of the input, fresh output.
		std::string in = src;
		// Four characters per started group of three, plus the NUL that EVP_EncodeBlock writes:
		// 49152 bytes need 65536 + 1. The resize below drops the NUL.
		std::string out( ( in.size() + 2 ) / 3 * 4 + 1, '\0' );
		int n = EVP_EncodeBlock( (unsigned char*) &out[0], (const unsigned char*) in.data(), (int) in.size() );
		out.resize( (size_t) n );
		benchmark::DoNotOptimize( out.data() );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( Base64Encode_OpenSSL )->Arg( 49152 );

static void Base64Decode_Vantor( benchmark::State& state )
{
	std::string enc = MakeBytes( (size_t) state.range( 0 ) );
	S::Base64Encode( enc );
	for ( auto _ : state )
	{
		std::string s = enc;
		S::Base64Decode( s );
		benchmark::DoNotOptimize( s.data() );
	}
	// Counts decoded bytes, not the longer Base64 text read.
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( Base64Decode_Vantor )->Arg( 49152 );

static void Base64Decode_OpenSSL( benchmark::State& state )
{
	std::string enc = MakeBytes( (size_t) state.range( 0 ) );
	S::Base64Encode( enc );
	for ( auto _ : state )
	{
		std::string in = enc;
		std::string out( in.size() / 4 * 3, '\0' );
		int n = EVP_DecodeBlock( (unsigned char*) &out[0], (const unsigned char*) in.data(), (int) in.size() );
		// EVP_DecodeBlock returns -1 on bad input, which becomes an empty string. It also counts
		// padding as output, but 49152 is a multiple of 3 and needs none.
		out.resize( n > 0 ? (size_t) n : 0 );
		benchmark::DoNotOptimize( out.data() );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( Base64Decode_OpenSSL )->Arg( 49152 );

//
// CRC-32 against zlib, MD5 against OpenSSL, on 1 MiB.
//

static void CRC32_Vantor( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		unsigned int crc;
		// Four arguments select Vantor's function; zlib's crc32 takes three.
		crc32( src.data(), (int) src.size(), 0, &crc );
		benchmark::DoNotOptimize( crc );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( CRC32_Vantor )->Arg( 64 )->Arg( 1 << 20 );

static void CRC32_zlib( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		uLong crc = ::crc32( 0L, (const Bytef*) src.data(), (uInt) src.size() );
		benchmark::DoNotOptimize( crc );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( CRC32_zlib )->Arg( 64 )->Arg( 1 << 20 );

static void MD5_Vantor( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	for ( auto _ : state )
	{
		unsigned char digest[16];
		md5( (const unsigned char*) src.data(), (int) src.size(), digest );
		benchmark::DoNotOptimize( digest );
	}
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( MD5_Vantor )->Arg( 64 )->Arg( 1 << 20 );

static void MD5_OpenSSL( benchmark::State& state )
{
	const std::string src = MakeBytes( (size_t) state.range( 0 ) );
	// Created once, so its allocation stays out of the timing; EVP_DigestInit_ex must restart it
	// each round because the final call ends the digest.
	EVP_MD_CTX* ctx = EVP_MD_CTX_new();
	const EVP_MD* md = EVP_md5();
	for ( auto _ : state )
	{
		unsigned char digest[16];
		unsigned int n = 0;
		EVP_DigestInit_ex( ctx, md, nullptr );
		EVP_DigestUpdate( ctx, src.data(), src.size() );
		EVP_DigestFinal_ex( ctx, digest, &n );
		benchmark::DoNotOptimize( digest );
	}
	EVP_MD_CTX_free( ctx );
	state.SetBytesProcessed( (int64_t) state.iterations() * state.range( 0 ) );
}
BENCHMARK( MD5_OpenSSL )->Arg( 64 )->Arg( 1 << 20 );
