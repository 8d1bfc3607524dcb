// Vantor::Compression::FastLZ over buffers: recognising a stream, compressing,
// and extracting with the growing output and the limit.

#include "TestData.h"

#include "Vantor/Compression/Compression.h"

#include <fastlz.h>
#include <gtest/gtest.h>

#include <cstring>

using testdata::Bytes;
namespace FastLZ = Vantor::Compression::FastLZ;

namespace
{
	Bytes Contents( const Vantor::Buffer& b, unsigned from = 0 )
	{
		const unsigned char* p = static_cast<const unsigned char*>( b.GetBase() );
		return p ? Bytes( p + from, p + b.GetWritten() ) : Bytes();
	}

	Bytes Pack( const Bytes& raw )
	{
		Vantor::AutoBuffer buf( 32 );
		EXPECT_TRUE( FastLZ::Compress( raw.data(), (unsigned) raw.size(), buf ) );
		EXPECT_EQ( buf.GetPos(), buf.GetWritten() );
		return Contents( buf );
	}
}

TEST( FastLz, Is )
{
	const unsigned char level1[] = { 0x02, 'a', 'b', 'c' };
	const unsigned char level2[] = { 0x22, 'a' };
	const unsigned char high[] = { 0x40, 'a' };
	EXPECT_TRUE( FastLZ::Is( level1, 4 ) );
	EXPECT_TRUE( FastLZ::Is( level2, 2 ) );
	EXPECT_FALSE( FastLZ::Is( level1, 1 ) );
	EXPECT_FALSE( FastLZ::Is( high, 2 ) );
	EXPECT_FALSE( FastLZ::Is( nullptr, 4 ) );
}

TEST( FastLz, CompressAndExtractRoundTrip )
{
	for ( size_t n : { 1, 2, 3, 20, 65, 66, 1000, 100000 } )
	{
		SCOPED_TRACE( n );
		Bytes raw = testdata::Text( n, (uint32_t) n );
		Bytes packed = Pack( raw );
		ASSERT_FALSE( packed.empty() );
		EXPECT_EQ( packed[0] >> 5, 1 ); // level 2
		EXPECT_TRUE( FastLZ::Is( packed.data(), (unsigned) packed.size() ) || packed.size() < 2 );

		Vantor::AutoBuffer out( 32 );
		out.Write( "pre", 3 );
		ASSERT_TRUE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), out ) );
		EXPECT_EQ( out.GetPos(), 3 + n );
		EXPECT_EQ( out.GetWritten(), 3 + n );
		EXPECT_TRUE( Contents( out, 3 ) == raw );
		EXPECT_EQ( memcmp( out.GetBase(), "pre", 3 ), 0 );
	}

	Vantor::AutoBuffer none( 32 );
	EXPECT_FALSE( FastLZ::Compress( "x", 0, none ) );
	EXPECT_EQ( none.GetWritten(), 0u );
}

TEST( FastLz, ExtractGrowsAndHonoursTheLimit )
{
	// Unpacks to far more than ten times its size: the output grows in steps.
	Bytes raw( 200000, 0 );
	for ( size_t i = 0; i < raw.size(); i += 1000 ) raw[i] = (unsigned char) i;
	Bytes packed = Pack( raw );
	ASSERT_LT( packed.size() * 10, raw.size() );

	Vantor::AutoBuffer out( 0 );
	ASSERT_TRUE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), out ) );
	EXPECT_TRUE( Contents( out ) == raw );

	// A limit equal to the unpacked size is enough; one byte less is not.
	Vantor::AutoBuffer exact( 0 );
	EXPECT_TRUE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), exact, raw.size() ) );
	EXPECT_TRUE( Contents( exact ) == raw );
	Vantor::AutoBuffer under( 0 );
	EXPECT_FALSE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), under, raw.size() - 1 ) );
	EXPECT_EQ( under.GetWritten(), 0u );
	EXPECT_LE( under.GetSize(), raw.size() - 1 );

	// A limit below the input length is refused at once.
	Vantor::AutoBuffer tiny( 0 );
	EXPECT_FALSE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), tiny, packed.size() - 1 ) );
	EXPECT_EQ( tiny.GetSize(), 0u );

	// Inputs shorter than five bytes into an empty buffer still grow.
	const unsigned char small[] = { 0x00, 'a', 0xE0, 0x00, 0x00 };
	Vantor::AutoBuffer four( 0 );
	ASSERT_TRUE( FastLZ::Extract( small, 4 + 1, four ) );
	EXPECT_TRUE( Contents( four ) == Bytes( 10, 'a' ) );
	const unsigned char two[] = { 0x01, 'a', 'b' };
	Vantor::AutoBuffer twoOut( 0 );
	ASSERT_TRUE( FastLZ::Extract( two, 3, twoOut ) );
	EXPECT_TRUE( Contents( twoOut ) == testdata::FromText( "ab" ) );
}

TEST( FastLz, LimitHoldsWhenTheBufferAlreadyHasRoom )
{
	// The first try must not unpack past the limit into room that is
	// already there.
	struct
	{
		size_t unpacked;
		unsigned prefix; // bytes already in the buffer before the output
		uint64_t limit;
		bool ok;
	} cases[] = {
		{ 30, 0, 28, false }, { 30, 0, 29, false }, { 30, 0, 30, true }, { 30, 0, 31, true },
		{ 20, 3, 19, false }, { 20, 3, 20, true }, { 29, 3, 28, false }, { 29, 3, 0, true },
	};
	for ( const auto& c : cases )
	{
		SCOPED_TRACE( testing::Message() << c.unpacked << " bytes after " << c.prefix << ", limit " << c.limit );
		// Repetitive, so the packed data is shorter than every limit here.
		Bytes raw( c.unpacked, 'z' );
		raw[0] = 'a';
		Bytes packed = Pack( raw );
		ASSERT_LT( packed.size(), 19u );
		Vantor::AutoBuffer out( 32 );
		out.Write( "pre", c.prefix );
		ASSERT_LE( c.prefix + c.unpacked, out.GetSize() ) << "room is there from the start";
		EXPECT_EQ( FastLZ::Extract( packed.data(), (unsigned) packed.size(), out, c.limit ), c.ok );
		if ( c.ok )
		{
			EXPECT_EQ( out.GetWritten(), c.prefix + c.unpacked );
			EXPECT_TRUE( Contents( out, c.prefix ) == raw );
		}
		else
		{
			EXPECT_EQ( out.GetWritten(), c.prefix );
			EXPECT_EQ( out.GetPos(), c.prefix );
		}
	}
}

TEST( FastLz, ExtractOfOtherDataFailsFast )
{
	// Plain text and damaged streams fail without growing the output first.
	const std::string text = "hello world, some text that is not a stream";
	Vantor::AutoBuffer out( 0 );
	EXPECT_FALSE( FastLZ::Extract( text.data(), (unsigned) text.size(), out ) );
	EXPECT_LE( out.GetSize(), text.size() * 2 );

	Bytes packed = Pack( testdata::Text( 50000, 2 ) );
	// A last match reaching 73727 bytes back, before the start of the output.
	Bytes damaged = packed;
	for ( unsigned char c : { 0x3F, 0xFF, 0xFF, 0xFF } ) damaged.push_back( c );
	Vantor::AutoBuffer d( 0 );
	EXPECT_FALSE( FastLZ::Extract( damaged.data(), (unsigned) damaged.size(), d ) );
	EXPECT_EQ( d.GetWritten(), 0u );
	EXPECT_LT( d.GetSize(), 10u * 50000 );

	// A buffer over memory it does not own cannot grow: too small fails.
	unsigned char mem[16];
	Vantor::Buffer fixed( mem, sizeof( mem ) );
	fixed.SetWritten( 0 );
	Bytes bigger = Pack( testdata::Text( 1000, 3 ) );
	EXPECT_FALSE( FastLZ::Extract( bigger.data(), (unsigned) bigger.size(), fixed ) );
	EXPECT_EQ( fixed.GetPos(), 0u );
}

TEST( FastLz, ReadsTheReferenceLevelOneSamples )
{
	for ( const char* name : { "text", "runs", "far" } )
	{
		SCOPED_TRACE( name );
		Bytes raw = testdata::ReadFile( std::string( FOYER_FASTLZ_SAMPLES ) + "/" + name + ".raw" );
		Bytes packed = testdata::ReadFile( std::string( FOYER_FASTLZ_SAMPLES ) + "/" + name + ".l1.fastlz" );
		Vantor::AutoBuffer out( 32 );
		ASSERT_TRUE( FastLZ::Extract( packed.data(), (unsigned) packed.size(), out ) );
		EXPECT_TRUE( Contents( out ) == raw );
	}
}
