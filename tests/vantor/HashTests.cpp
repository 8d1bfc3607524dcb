/*
 * Checks CRC-32 and MD5 against known values, against their own incremental forms and against the
 * results of md5sum and Python's zlib. One shared list of inputs puts lengths on both sides of the
 * block boundaries, where buffering and padding mistakes show. Both hashes follow a start, add and
 * finish order, and the way the data is cut into pieces must not change the result. The random
 * number tests check inclusive bounds, extreme ranges and repeatable seeding.
 */
#include "Vantor/Hasher/Hasher.h"
#include "Vantor/Hashes/CRC32.h"
#include "Vantor/Hashes/MD5.h"
#include "Vantor/Math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include "../support/RunCommand.h"

namespace H = Vantor::Hasher;


// Inputs around the 8-byte CRC step and the 64-byte MD5 block and its
// 56-byte padding boundary.
static std::vector<std::string> Inputs()
{
	std::vector<std::string> v = { "", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz" };
	// MD5 adds at least one padding byte and an 8-byte length. 55 + 1 + 8 is exactly 64, so 55
	// bytes still fit one block while 56 need a second.
	for ( size_t n : { 7, 8, 9, 55, 56, 57, 63, 64, 65, 127, 128, 1000, 100003 } )
	{
		std::string s;
		// The pattern spreads over all byte values, zeros and high bytes included, so code that
		// treats the data as text or as signed would show up.
		for ( size_t i = 0; i < n; i++ )
			s += (char) ( ( i * 7919 + n ) & 0xFF );
		v.push_back( s );
	}
	return v;
}

TEST( CRC32, KnownValues )
{
	// The junk value shows that the result is overwritten. The starting value comes from the third
	// argument and not from here.
	unsigned int crc = 1234;
	crc32( "abc", 3, 0, &crc );
	EXPECT_EQ( crc, 0x352441C2u );
	crc32( "", 0, 0, &crc );
	EXPECT_EQ( crc, 0u );
	crc32( "123456789", 9, 0, &crc );
	EXPECT_EQ( crc, 0xCBF43926u );

	// Continuing from a previous result.
	unsigned int ab;
	crc32( "ab", 2, 0, &ab );
	crc32( "c", 1, ab, &crc );
	EXPECT_EQ( crc, 0x352441C2u );

	// The running register is not a finished CRC until the end call converts it in place. The
	// Hasher form below returns the finished value instead.
	unsigned int reg = crc32_start( 0 );
	crc32_add( reg, "abc", 3 );
	crc32_end( reg );
	EXPECT_EQ( reg, 0x352441C2u );

	EXPECT_EQ( H::CRC32::Easy( "abc", 3 ), 0x352441C2u );
	EXPECT_EQ( H::CRC32::Easy( std::string( "abc" ) ), 0x352441C2u );
	EXPECT_EQ( H::CRC32::Easy( "c", 1, H::CRC32::Easy( "ab", 2 ) ), 0x352441C2u );
	unsigned int r = H::CRC32::Start();
	H::CRC32::Add( r, "a", 1 );
	H::CRC32::Add( r, "bc", 2 );
	EXPECT_EQ( H::CRC32::End( r ), 0x352441C2u );
}

TEST( MD5, RFC1321Suite )
{
	struct Case
	{
		std::string in, hex;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
		  "57edf4a22be3c955ac49da2e2107b67a" },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( H::MD5::Easy( c.in ), c.hex ) << c.in;

	// The digest begins 90 01 50 98, which read as a little-endian number is 0x98500190. The
	// different third arguments, 12345 and 0, do not change it.
	EXPECT_EQ( md5hash( "abc", 3, 12345 ), 0x98500190u );
	unsigned int out = 0;
	EXPECT_EQ( md5_32( "abc", 3, 0, &out ), 0x98500190u );
	EXPECT_EQ( out, 0x98500190u );
	// Pins the size of the context, so a change of its fields that alters it fails here.
	EXPECT_EQ( sizeof( md5_context ), 240u );
}

TEST( MD5, ChunkedEqualsOneCall )
{
	for ( const std::string& in : Inputs() )
	{
		unsigned char one[16], chunked[16];
		md5( (const unsigned char*) in.data(), (int) in.size(), one );

		// Steps of 63 and 65 make pieces straddle the 64-byte block, 64 hits it exactly, and 1 and
		// 3 fill it slowly.
		for ( size_t step : { 1, 3, 63, 64, 65 } )
		{
			md5_context ctx;
			md5_starts( &ctx );
			for ( size_t i = 0; i < in.size(); i += step )
				md5_update( &ctx, (const unsigned char*) in.data() + i, (int) std::min( step, in.size() - i ) );
			// An update of length 0 must leave the state alone, even with a valid pointer.
			md5_update( &ctx, (const unsigned char*) "x", 0 );
			md5_finish( &ctx, chunked );
			EXPECT_EQ( memcmp( one, chunked, 16 ), 0 ) << in.size() << " by " << step;
		}

		unsigned int crcOne = H::CRC32::Easy( in.data(), (unsigned int) in.size() );
		unsigned int reg = crc32_start( 0 );
		// 5 does not divide 8, so pieces keep ending inside the 8-byte step.
		for ( size_t i = 0; i < in.size(); i += 5 )
			crc32_add( reg, in.data() + i, (int) std::min<size_t>( 5, in.size() - i ) );
		crc32_end( reg );
		EXPECT_EQ( reg, crcOne ) << in.size();
	}
}

TEST( Hashes, MatchMd5sumAndZlib )
{
	// An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
	// characters.
	char path[] = "/tmp/vantor_hash_XXXXXX";
	int fd = mkstemp( path );
	ASSERT_GE( fd, 0 );
	close( fd );

	for ( const std::string& in : Inputs() )
	{
		FILE* f = fopen( path, "wb" );
		ASSERT_NE( f, nullptr );
		fwrite( in.data(), 1, in.size(), f );
		fclose( f );

		// md5sum prints 32 hex digits and then the file name, so only the digits are kept.
		std::string md5sum = RunCommand( std::string( "md5sum " ) + path ).substr( 0, 32 );
		EXPECT_EQ( H::MD5::Easy( in ), md5sum ) << in.size();

		std::string crc = RunCommand( std::string( "python3 -c \"import sys,zlib;"
												   "print(zlib.crc32(open(sys.argv[1],'rb').read()))\" " ) +
									  path );
		// The CRC is printed as an unsigned decimal that can exceed INT_MAX, hence strtoul.
		EXPECT_EQ( H::CRC32::Easy( in ), (unsigned int) strtoul( crc.c_str(), nullptr, 10 ) ) << in.size();
	}
	unlink( path );
}

TEST( Random, Ranges )
{
	std::set<int> seen;
	for ( int i = 0; i < 20000; i++ )
	{
		int v = Vantor::Math::Random::Int( 97, 122 );
		ASSERT_GE( v, 97 );
		ASSERT_LE( v, 122 );
		seen.insert( v );
	}
	// 97 to 122 holds 26 values with both ends included. After 20000 draws the chance that one is
	// still unseen is negligible.
	EXPECT_EQ( seen.size(), 26u );

	EXPECT_EQ( Vantor::Math::Random::Int( 5, 5 ), 5 );
	EXPECT_EQ( Vantor::Math::Random::Int( -3, -3 ), -3 );

	// The full range must not trap (its span does not fit 32 bits).
	for ( int i = 0; i < 100; i++ )
		(void) Vantor::Math::Random::Int( INT_MIN, INT_MAX );
	for ( int i = 0; i < 1000; i++ )
	{
		int v = Vantor::Math::Random::Int( -2, 2 );
		ASSERT_TRUE( v >= -2 && v <= 2 );
	}

	// With 200 fair draws the chance of seeing just one of the two values is about 1 in 2^199.
	bool t = false, f = false;
	for ( int i = 0; i < 200; i++ )
		( Vantor::Math::Random::Bool() ? t : f ) = true;
	EXPECT_TRUE( t && f );

	// Seeding repeats the sequence.
	Vantor::Math::Random::Seed( 77 );
	int a = Vantor::Math::Random::Int( 0, 1000000 );
	Vantor::Math::Random::Seed( 77 );
	EXPECT_EQ( Vantor::Math::Random::Int( 0, 1000000 ), a );
}
