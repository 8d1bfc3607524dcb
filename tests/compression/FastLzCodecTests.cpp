// The FastLZ codec on its own: the reference samples of the original library,
// hand-made streams for each instruction form, round trips of our encoder, and
// damaged, truncated and oversized streams.

#include "TestData.h"

#include <fastlz.h>

#include <gtest/gtest.h>

#include <cstring>

using testdata::Bytes;

namespace
{
	const char* const kSamples[] = { "one", "short", "text", "runs", "random", "far" };

	std::string SamplePath( const std::string& name ) { return std::string( FOYER_FASTLZ_SAMPLES ) + "/" + name; }

	struct Decoded
	{
		int status;
		Bytes out;
	};

	Decoded Decode( const Bytes& in, int maxout )
	{
		Decoded d;
		d.out.resize( maxout > 0 ? (size_t) maxout : 1 );
		int produced = -1;
		d.status = fastlz_decompress_checked( in.data(), (int) in.size(), d.out.data(), maxout, &produced );
		d.out.resize( d.status == FASTLZ_OK ? (size_t) produced : 0 );
		// The plain entry point gives the size, or 0 for either failure.
		Bytes again( maxout > 0 ? (size_t) maxout : 1 );
		EXPECT_EQ( fastlz_decompress( in.data(), (int) in.size(), again.data(), maxout ), d.status == FASTLZ_OK ? produced : 0 );
		return d;
	}

	Bytes Encode( int level, const Bytes& in )
	{
		Bytes out( FASTLZ_BOUND( in.size() ) );
		int n = fastlz_compress_level( level, in.data(), (int) in.size(), out.data() );
		out.resize( n > 0 ? (size_t) n : 0 );
		return out;
	}
}

TEST( FastLzCodec, DecodesEveryReferenceSampleAtBothLevels )
{
	for ( const char* name : kSamples )
	{
		Bytes raw = testdata::ReadFile( SamplePath( std::string( name ) + ".raw" ) );
		ASSERT_FALSE( raw.empty() ) << name;
		for ( int level : { 1, 2 } )
		{
			SCOPED_TRACE( std::string( name ) + " level " + std::to_string( level ) );
			Bytes packed = testdata::ReadFile( SamplePath( std::string( name ) + ".l" + std::to_string( level ) + ".fastlz" ) );
			ASSERT_FALSE( packed.empty() );
			EXPECT_EQ( packed[0] >> 5, level - 1 );

			Decoded exact = Decode( packed, (int) raw.size() );
			ASSERT_EQ( exact.status, FASTLZ_OK );
			EXPECT_TRUE( exact.out == raw );

			// One byte short of room is "does not fit", not damage.
			EXPECT_EQ( Decode( packed, (int) raw.size() - 1 ).status, FASTLZ_ERROR_OUTPUT );
		}
	}
}

TEST( FastLzCodec, HandMadeStreams )
{
	Bytes a266( 266, 'a' );
	Bytes a10( 10, 'a' );

	// Level-2 far match at distance 8192: a 32-byte literal run, 255 more runs
	// of 32 bytes (8192 bytes in all), then a 3-byte match 8192 back.
	Bytes far2 = { 0x3F };
	Bytes farRaw;
	for ( int run = 0; run < 256; run++ )
	{
		if ( run > 0 ) far2.push_back( 0x1F );
		for ( int i = 0; i < 32; i++ )
		{
			unsigned char c = (unsigned char) ( ( run * 31 + i * 7 ) & 0xFF );
			far2.push_back( c );
			farRaw.push_back( c );
		}
	}
	Bytes far1 = far2;
	far1[0] = 0x1F;
	for ( unsigned char c : { 0x3F, 0xFF, 0x00, 0x00 } ) { far2.push_back( c ); far1.push_back( c ); }

	Bytes farExpected2 = farRaw;
	farExpected2.insert( farExpected2.end(), farRaw.begin(), farRaw.begin() + 3 );
	// Level 1 reads the same bytes as a near match at distance 8192, then a
	// one-byte literal run holding 0.
	Bytes farExpected1 = farRaw;
	farExpected1.insert( farExpected1.end(), farRaw.begin(), farRaw.begin() + 3 );
	farExpected1.push_back( 0x00 );

	struct Case
	{
		const char* what;
		Bytes in;
		int maxout;
		int status;
		Bytes expected;
	};
	const Case cases[] = {
		{ "level-1 literal run", { 0x02, 'a', 'b', 'c' }, 64, FASTLZ_OK, testdata::FromText( "abc" ) },
		{ "level-2 marker", { 0x22, 'a', 'b', 'c' }, 64, FASTLZ_OK, testdata::FromText( "abc" ) },
		{ "level-1 run at distance 1", { 0x00, 'a', 0xE0, 0x00, 0x00 }, 64, FASTLZ_OK, a10 },
		{ "level-2 run at distance 1", { 0x20, 'a', 0xE0, 0x00, 0x00 }, 64, FASTLZ_OK, a10 },
		{ "level-2 length extension 255 + 1", { 0x20, 'a', 0xE0, 0xFF, 0x01, 0x00 }, 400, FASTLZ_OK, a266 },
		{ "level 1: distance 2 behind 1 byte", { 0x00, 'a', 0xE0, 0xFF, 0x01 }, 400, FASTLZ_ERROR_DATA, {} },
		{ "distance byte missing", { 0x00, 'a', 0xE0, 0x00 }, 64, FASTLZ_ERROR_DATA, {} },
		{ "literal run past the input", { 0x05, 'a', 'b' }, 64, FASTLZ_ERROR_DATA, {} },
		{ "distance before the start", { 0x00, 'a', 0x20, 0x05 }, 64, FASTLZ_ERROR_DATA, {} },
		{ "output one short", { 0x00, 'a', 0xE0, 0x00, 0x00 }, 9, FASTLZ_ERROR_OUTPUT, {} },
		{ "output exact", { 0x00, 'a', 0xE0, 0x00, 0x00 }, 10, FASTLZ_OK, a10 },
		{ "level marker 2", { 0x40, 'a' }, 64, FASTLZ_ERROR_DATA, {} },
		{ "level marker 7", { 0xE0, 'a' }, 64, FASTLZ_ERROR_DATA, {} },
		{ "extension bytes run out", { 0x20, 'a', 0xE0, 0xFF, 0xFF }, 4096, FASTLZ_ERROR_DATA, {} },
		{ "far distance bytes missing", { 0x20, 'a', 0x3F, 0xFF, 0x00 }, 4096, FASTLZ_ERROR_DATA, {} },
		{ "level-2 far match", far2, 9000, FASTLZ_OK, farExpected2 },
		{ "level-1 reads the far escape as near", far1, 9000, FASTLZ_OK, farExpected1 },
		{ "damage wins over a full output", { 0x00, 'a', 0x20, 0x05 }, 1, FASTLZ_ERROR_DATA, {} },
	};
	for ( const Case& c : cases )
	{
		SCOPED_TRACE( c.what );
		Decoded d = Decode( c.in, c.maxout );
		EXPECT_EQ( d.status, c.status );
		EXPECT_TRUE( d.out == c.expected );
	}

	// Nothing to read at all.
	int produced = 5;
	unsigned char out[8];
	EXPECT_EQ( fastlz_decompress_checked( nullptr, 0, out, 8, &produced ), FASTLZ_ERROR_DATA );
	EXPECT_EQ( produced, 0 );
	EXPECT_EQ( fastlz_decompress( out, 0, out, 8 ), 0 );
}

TEST( FastLzCodec, OwnOutputDecodesBackAtBothLevels )
{
	std::vector<std::pair<std::string, Bytes>> inputs;
	for ( const char* name : kSamples ) inputs.emplace_back( name, testdata::ReadFile( SamplePath( std::string( name ) + ".raw" ) ) );
	for ( size_t n : { 1, 2, 3, 4, 31, 32, 33, 8191, 8192, 8193 } )
		inputs.emplace_back( "text " + std::to_string( n ), testdata::Text( n, (uint32_t) n ) );
	// A repeat period above 8192 bytes: only level 2's far form reaches it.
	Bytes period = testdata::Random( 9000, 7 );
	Bytes farRepeats;
	while ( farRepeats.size() < 70000 ) farRepeats.insert( farRepeats.end(), period.begin(), period.end() );
	inputs.emplace_back( "far repeats", farRepeats );
	inputs.emplace_back( "zeros", Bytes( 100000, 0 ) );
	inputs.emplace_back( "random", testdata::Random( 50000, 3 ) );

	for ( const auto& [what, raw] : inputs )
	{
		for ( int level : { 1, 2 } )
		{
			SCOPED_TRACE( what + " level " + std::to_string( level ) );
			Bytes packed = Encode( level, raw );
			ASSERT_FALSE( packed.empty() );
			EXPECT_EQ( packed[0] >> 5, level - 1 );
			EXPECT_LE( packed.size(), FASTLZ_BOUND( raw.size() ) );
			Decoded d = Decode( packed, (int) raw.size() );
			ASSERT_EQ( d.status, FASTLZ_OK );
			EXPECT_TRUE( d.out == raw );
		}
	}

	// Level 2 reaches the far repeats; level 1 cannot.
	EXPECT_LT( Encode( 2, farRepeats ).size() * 4, Encode( 1, farRepeats ).size() );
}

TEST( FastLzCodec, EncoderKeepsToTheGivenRoom )
{
	Bytes raw = testdata::Random( 1000, 11 );
	Bytes full = Encode( 2, raw );
	ASSERT_FALSE( full.empty() );

	// One byte less than it needs: nothing written past the room, result 0.
	Bytes out( full.size() + 16, 0xAA );
	EXPECT_EQ( fastlz_compress_level_bounded( 2, raw.data(), (int) raw.size(), out.data(), (int) full.size() - 1 ), 0 );
	for ( size_t i = full.size() - 1; i < out.size(); i++ ) ASSERT_EQ( out[i], 0xAA ) << i;

	EXPECT_EQ( fastlz_compress_level_bounded( 2, raw.data(), (int) raw.size(), out.data(), (int) full.size() ), (int) full.size() );

	// A 1-byte input needs 2 bytes.
	unsigned char one = 'x';
	unsigned char tiny[2];
	EXPECT_EQ( fastlz_compress_level_bounded( 2, &one, 1, tiny, 1 ), 0 );
	EXPECT_EQ( fastlz_compress_level_bounded( 2, &one, 1, tiny, 2 ), 2 );

	EXPECT_EQ( fastlz_compress_level( 2, raw.data(), 0, out.data() ), 0 );
	EXPECT_EQ( fastlz_compress_level( 3, raw.data(), (int) raw.size(), out.data() ), 0 );
}

TEST( FastLzCodec, DamagedAndTruncatedStreamsStayInBounds )
{
	// Every prefix and many single-byte changes of real streams: each either
	// decodes (to something that fits) or fails; the sanitizer build catches any
	// read or write out of bounds.
	for ( const char* name : { "short", "runs", "far" } )
	{
		Bytes raw = testdata::ReadFile( SamplePath( std::string( name ) + ".raw" ) );
		for ( int level : { 1, 2 } )
		{
			SCOPED_TRACE( std::string( name ) + " level " + std::to_string( level ) );
			Bytes packed = testdata::ReadFile( SamplePath( std::string( name ) + ".l" + std::to_string( level ) + ".fastlz" ) );
			const size_t step = packed.size() > 2000 ? packed.size() / 500 : 1;
			for ( size_t len = 1; len < packed.size(); len += step )
			{
				Bytes prefix( packed.begin(), packed.begin() + (long) len );
				Bytes exact( raw.size() );
				int produced = 0;
				int status = fastlz_decompress_checked( prefix.data(), (int) prefix.size(), exact.data(), (int) exact.size(), &produced );
				if ( status == FASTLZ_OK )
				{
					// A cut that falls between instructions is a shorter valid stream.
					ASSERT_LE( (size_t) produced, raw.size() );
					EXPECT_EQ( memcmp( exact.data(), raw.data(), (size_t) produced ), 0 );
				}
				else
				{
					EXPECT_EQ( status, FASTLZ_ERROR_DATA ) << len;
				}
			}

			std::mt19937 rng( 42 );
			for ( int i = 0; i < 300; i++ )
			{
				Bytes damaged = packed;
				damaged[rng() % damaged.size()] ^= (unsigned char) ( 1 + rng() % 255 );
				Bytes out( raw.size() );
				int produced = 0;
				int status = fastlz_decompress_checked( damaged.data(), (int) damaged.size(), out.data(), (int) out.size(), &produced );
				EXPECT_TRUE( status == FASTLZ_OK || status == FASTLZ_ERROR_DATA || status == FASTLZ_ERROR_OUTPUT );
				EXPECT_LE( (size_t) produced, out.size() );
			}
		}
	}
}
