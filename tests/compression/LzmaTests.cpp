// LZMA blocks: the golden header, round trips, both directions against an
// independent implementation (xz and Python's lzma), and the blocks that must be
// refused: short, bad properties, sizes above the limit, truncated streams,
// streams that end early, and files that cannot be written.

#include "TestData.h"

#include "Vantor/Compression/Compression.h"

#include <gtest/gtest.h>

#include <cstring>

using testdata::Bytes;
namespace LZMA = Vantor::Compression::LZMA;

namespace
{
	// Packs with the fixed settings 5 and 65536, so the blocks of this suite share one set of
	// property bytes. The checks are EXPECT, not ASSERT, because an ASSERT can only stand in a
	// function that returns void; after a failure the helper still returns whatever was written.
	Bytes Compress( const Bytes& in )
	{
		Vantor::AutoBuffer buf( 32 );
		EXPECT_TRUE( LZMA::Compress( in.data(), (unsigned) in.size(), buf, 5, 65536 ) );
		const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
		// Copied out because the buffer's memory ends with this function.
		return Bytes( p, p + buf.GetWritten() );
	}

	// A refusal returns false and leaves out as it was. The default limit of 0 means no limit.
	bool Extract( const Bytes& block, Bytes& out, uint64_t limit = 0 )
	{
		Vantor::AutoBuffer buf( 32 );
		if ( !LZMA::Extract( block.data(), (unsigned) block.size(), buf, nullptr, limit ) ) return false;
		// After a success the position stands at the end of what was written, so a following write
		// would append.
		EXPECT_EQ( buf.GetPos(), buf.GetWritten() );
		const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
		out.assign( p, p + buf.GetWritten() );
		return true;
	}

	// Stores the size in bytes 5 to 12, lowest byte first, so the block must hold at least 13
	// bytes. 300000 is 0x493E0 and becomes E0 93 04 followed by five zeros.
	void SetSize( Bytes& block, uint64_t size )
	{
		for ( int i = 0; i < 8; i++ ) block[5 + i] = (unsigned char) ( size >> ( 8 * i ) );
	}

	// Every block of the module carries these five property bytes.
	const unsigned char kGoldenProps[5] = { 0x5D, 0x00, 0x00, 0x01, 0x00 };

	// Keeps the arguments of each report at the same index in three lists, so a test can check
	// their order after the call.
	class CountingProgress : public Vantor::Compression::ProgressCallback
	{
	public:
		bool OnProgress( float f, unsigned int total, unsigned int done ) override
		{
			fractions.push_back( f );
			totals.push_back( total );
			dones.push_back( done );
			return true;
		}
		std::vector<float> fractions;
		std::vector<unsigned> totals, dones;
	};
}

TEST( Lzma, GoldenHeader )
{
	Bytes block = Compress( testdata::FromText( "hello" ) );
	const unsigned char expected[13] = { 0x5D, 0x00, 0x00, 0x01, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0 };
	// Stops the test before memcmp could read past a shorter block.
	ASSERT_GE( block.size(), 13u );
	EXPECT_EQ( memcmp( block.data(), expected, 13 ), 0 );

	// Other inputs differ only in the size field.
	for ( size_t n : { 0, 1, 70000 } )
	{
		// 70000 needs a third size byte: 0x11170 is stored as 70 11 01 00. Size 0 shows that empty
		// input still gets a full header.
		Bytes b = Compress( testdata::Random( n, 5 ) );
		EXPECT_EQ( memcmp( b.data(), kGoldenProps, 5 ), 0 );
		uint32_t size = (uint32_t) b[5] | (uint32_t) b[6] << 8 | (uint32_t) b[7] << 16 | (uint32_t) b[8] << 24;
		EXPECT_EQ( size, n );
		// The OR is 0 only when all four high bytes are 0.
		EXPECT_EQ( b[9] | b[10] | b[11] | b[12], 0 );
	}
}

TEST( Lzma, RoundTrips )
{
	// The inputs lie on both sides of the 65536 passed to Compress, and run from bytes that hardly
	// shrink to a single repeated value.
	std::vector<std::pair<const char*, Bytes>> inputs = {
		{ "empty", {} },
		{ "one byte", { 0x42 } },
		{ "64 KiB random", testdata::Random( 65536, 1 ) },
		{ "1 MiB random", testdata::Random( 1 << 20, 2 ) },
		{ "1 MiB zeros", Bytes( 1 << 20, 0 ) },
		{ "3 MiB mixed", testdata::Mixed( 3 << 20, 3 ) },
	};
	for ( const auto& [what, raw] : inputs )
	{
		SCOPED_TRACE( what );
		Bytes block = Compress( raw );
		Bytes out;
		ASSERT_TRUE( Extract( block, out ) );
		EXPECT_TRUE( out == raw );
	}
}

TEST( Lzma, WritesAndReadsAtTheBufferPosition )
{
	Bytes raw = testdata::Text( 5000, 9 );
	Vantor::AutoBuffer buf( 32 );
	// Three bytes already in the buffer move the block to offset 3; Compress has to append there
	// and leave them alone.
	buf.Write( "abc", 3 );
	ASSERT_TRUE( LZMA::Compress( raw.data(), (unsigned) raw.size(), buf, 5, 65536 ) );
	const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
	EXPECT_EQ( memcmp( p, "abc", 3 ), 0 );
	EXPECT_EQ( memcmp( p + 3, kGoldenProps, 5 ), 0 );
	EXPECT_EQ( buf.GetPos(), buf.GetWritten() );
	Bytes block( p + 3, p + buf.GetWritten() );

	Vantor::AutoBuffer out( 32 );
	out.Write( "xy", 2 );
	ASSERT_TRUE( LZMA::Extract( block.data(), (unsigned) block.size(), out ) );
	// Position and written count include the two bytes in front: 2 + 5000 = 5002.
	EXPECT_EQ( out.GetPos(), 2 + raw.size() );
	EXPECT_EQ( out.GetWritten(), 2 + raw.size() );
	const unsigned char* q = static_cast<const unsigned char*>( out.GetBase() );
	EXPECT_EQ( memcmp( q, "xy", 2 ), 0 );
	EXPECT_EQ( memcmp( q + 2, raw.data(), raw.size() ), 0 );

	// A plain buffer that is too small refuses and keeps its position.
	unsigned char small[100];
	// Position and written count are set to 0 by hand, so the checks below compare against a known
	// start. Extract needs 5000 bytes here and has 100.
	Vantor::Buffer fixed( small, sizeof( small ) );
	fixed.SetPos( 0 );
	fixed.SetWritten( 0 );
	EXPECT_FALSE( LZMA::Compress( raw.data(), (unsigned) raw.size(), fixed, 5, 65536 ) );
	EXPECT_FALSE( LZMA::Extract( block.data(), (unsigned) block.size(), fixed ) );
	EXPECT_EQ( fixed.GetPos(), 0u );
	EXPECT_EQ( fixed.GetWritten(), 0u );
}

// GoogleTest builds a new fixture for each test, and the fixed seed gives each of them the same
// 300000 bytes.
class LzmaExternal : public ::testing::Test
{
protected:
	TempDir dir;
	const Bytes raw = testdata::Mixed( 300000, 17 );
};

TEST_F( LzmaExternal, OurBlocksDecodeWithXz )
{
	ASSERT_TRUE( testdata::WriteFile( dir.File( "a.lzma" ), Compress( raw ) ) );
	// Run hands the line to a shell, which carries out the redirection, and a non-zero exit from
	// xz fails the test before the output is read.
	ASSERT_TRUE( testdata::Run( "xz --format=lzma --decompress --stdout '" + dir.File( "a.lzma" ) + "' > '" + dir.File( "a.out" ) + "'" ) );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "a.out" ) ) == raw );
}

TEST_F( LzmaExternal, OurBlocksDecodeWithPython )
{
	ASSERT_TRUE( testdata::WriteFile( dir.File( "b.lzma" ), Compress( raw ) ) );
	// The shell gets this script inside double quotes, so the Python strings use single quotes.
	// With -c, argv[0] is "-c" and the two paths are argv[1] and argv[2].
	std::string script = "import lzma,sys; d=open(sys.argv[1],'rb').read(); "
						 "open(sys.argv[2],'wb').write(lzma.decompress(d, format=lzma.FORMAT_ALONE))";
	ASSERT_TRUE( testdata::Run( "python3 -c \"" + script + "\" '" + dir.File( "b.lzma" ) + "' '" + dir.File( "b.out" ) + "'" ) );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "b.out" ) ) == raw );
}

TEST_F( LzmaExternal, XzBlocksDecodeWithOurs )
{
	// The presets differ in dictionary size, so Extract meets headers other than the one Compress
	// writes.
	for ( const char* level : { "-0", "-5", "-9" } )
	{
		SCOPED_TRACE( level );
		ASSERT_TRUE( testdata::WriteFile( dir.File( "c.raw" ), raw ) );
		ASSERT_TRUE( testdata::Run( std::string( "xz --format=lzma " ) + level + " --stdout '" + dir.File( "c.raw" ) + "' > '" +
									dir.File( "c.lzma" ) + "'" ) );
		Bytes block = testdata::ReadFile( dir.File( "c.lzma" ) );
		// More than a bare header is needed: SetSize writes up to byte 12, and the stream starts
		// at byte 13.
		ASSERT_GT( block.size(), 13u );
		// xz leaves the size open (all ones) and ends the stream with a marker;
		// the library's blocks carry the size.
		SetSize( block, raw.size() );
		Bytes out;
		ASSERT_TRUE( Extract( block, out ) );
		EXPECT_TRUE( out == raw );

		// From the second level on c.out already exists, and its content must still equal raw with
		// nothing left over from the round before.
		ASSERT_TRUE( LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "c.out" ) ) );
		EXPECT_TRUE( testdata::ReadFile( dir.File( "c.out" ) ) == raw );

		// A declared size beyond where the stream's end marker stops it.
		SetSize( block, raw.size() + 100 );
		EXPECT_FALSE( Extract( block, out ) );
		EXPECT_FALSE( LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "c.early" ) ) );
		// The failure shows only after 300000 of the declared 300100 bytes, yet no partial file
		// may stay behind.
		EXPECT_FALSE( testdata::FileExists( dir.File( "c.early" ) ) );
	}
}

TEST( Lzma, RejectedBlocks )
{
	Bytes good = Compress( testdata::Text( 20000, 4 ) );
	Bytes out;
	ASSERT_TRUE( Extract( good, out ) );

	Bytes thirteen( good.begin(), good.begin() + 13 );
	Bytes props225 = good;
	// The byte packs three settings as (pb * 5 + lp) * 9 + lc. The largest is (4 * 5 + 4) * 9 + 8
	// = 224, so 225 is the first value out of range.
	props225[0] = 225;
	Bytes dict4095 = good;
	// Bytes 1 to 4 hold the dictionary size, lowest first: 0x0FFF is 4095, one below the smallest
	// size accepted.
	dict4095[1] = 0xFF, dict4095[2] = 0x0F, dict4095[3] = 0, dict4095[4] = 0;
	Bytes truncated( good.begin(), good.end() - 10 );
	Bytes streamOnly( good.begin(), good.begin() + 14 );
	Bytes badFirstStreamByte = good;
	// An LZMA stream opens with a zero byte, so a 1 at offset 13 must be refused.
	badFirstStreamByte[13] = 1;

	struct Case
	{
		const char* what;
		// Only a reference, so the blocks above have to outlive the table.
		const Bytes& block;
	};
	const Case cases[] = {
		{ "13 bytes", thirteen }, { "properties byte 225", props225 }, { "dictionary 4095", dict4095 },
		{ "truncated stream", truncated }, { "one stream byte", streamOnly }, { "stream not starting with 0", badFirstStreamByte },
	};
	TempDir dir;
	for ( const Case& c : cases )
	{
		SCOPED_TRACE( c.what );
		Vantor::AutoBuffer buf( 32 );
		// With four bytes in place, a refusal must put both counters back to 4, not to 0.
		buf.Write( "keep", 4 );
		EXPECT_FALSE( LZMA::Extract( c.block.data(), (unsigned) c.block.size(), buf ) );
		EXPECT_EQ( buf.GetPos(), 4u );
		EXPECT_EQ( buf.GetWritten(), 4u );
		EXPECT_FALSE( LZMA::ExtractToFile( c.block.data(), (unsigned) c.block.size(), dir.File( "out" ) ) );
		// All cases share this path, so a file left by one would also fail those after it.
		EXPECT_FALSE( testdata::FileExists( dir.File( "out" ) ) );
	}

	EXPECT_TRUE( LZMA::PropsAreValid( kGoldenProps ) );
	// Both values at their accepted edge: 224 for the first byte and 0x1000, or 4096, for the
	// dictionary.
	const unsigned char edge[5] = { 224, 0x00, 0x10, 0x00, 0x00 };
	EXPECT_TRUE( LZMA::PropsAreValid( edge ) );
}

TEST( Lzma, HighHalfOfTheSizeIsIgnored )
{
	Bytes raw = testdata::Text( 1000, 8 );
	Bytes block = Compress( raw );
	// Read as 64 bits the size would be 2^63 + 2^32 + 1000. Only the low four bytes count, which
	// still say 1000.
	block[9] = 1, block[12] = 0x80;
	Bytes out;
	ASSERT_TRUE( Extract( block, out ) );
	EXPECT_TRUE( out == raw );
}

TEST( Lzma, LimitAndDeclaredSizes )
{
	Bytes raw = testdata::Text( 100000, 6 );
	Bytes block = Compress( raw );
	Bytes out;
	// The limit is inclusive: 100000 bytes pass a limit of 100000, while 99999 refuses them below.
	EXPECT_TRUE( Extract( block, out, raw.size() ) );
	EXPECT_TRUE( Extract( block, out, 0 ) );

	// Above the limit: refused before anything is reserved.
	Vantor::AutoBuffer buf( 0 );
	EXPECT_FALSE( LZMA::Extract( block.data(), (unsigned) block.size(), buf, nullptr, raw.size() - 1 ) );
	EXPECT_EQ( buf.GetSize(), 0u );

	// Garbage that claims 4 GiB: fails without taking anything near that.
	Bytes liar = Compress( testdata::Random( 64, 1 ) );
	// The stream holds 64 bytes, so memory has to follow what is really decoded and not the
	// declared size.
	SetSize( liar, 0xFFFFFFFFull );
	Vantor::AutoBuffer big( 0 );
	EXPECT_FALSE( LZMA::Extract( liar.data(), (unsigned) liar.size(), big ) );
	EXPECT_LE( big.GetSize(), 1u << 20 );

	// Plain text read as a block passes the header rules but is no stream.
	const std::string text = "hello world, some text";
	// The letter h is 104, below 225, and " wor" at bytes 5 to 8 reads as a size of about 1.9
	// billion. The stream would start with the s at offset 13, which is not 0.
	Vantor::AutoBuffer txt( 0 );
	EXPECT_FALSE( LZMA::Extract( text.data(), (unsigned) text.size(), txt ) );
	EXPECT_LE( txt.GetSize(), 1u << 20 );

	// A stream that is simply cut short never passes on unfilled bytes.
	Bytes cut( block.begin(), block.begin() + (long) block.size() / 2 );
	Vantor::AutoBuffer half( 32 );
	EXPECT_FALSE( LZMA::Extract( cut.data(), (unsigned) cut.size(), half ) );
	// Bytes decoded before the cut are not reported as written.
	EXPECT_EQ( half.GetWritten(), 0u );
}

TEST( Lzma, ExtractToFileStreamsWithProgress )
{
	TempDir dir;
	Bytes raw = testdata::Mixed( 2 << 20, 12 );
	Bytes block = Compress( raw );

	CountingProgress progress;
	ASSERT_TRUE( LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "big" ), &progress ) );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "big" ) ) == raw );

	// Eight reports over 2 MiB means one for about every 256 KiB. It also keeps the back() calls
	// and the loop over totals from running on empty lists.
	ASSERT_GE( progress.fractions.size(), 8u );
	for ( size_t i = 1; i < progress.fractions.size(); i++ )
	{
		EXPECT_GE( progress.fractions[i], progress.fractions[i - 1] );
		EXPECT_GE( progress.dones[i], progress.dones[i - 1] );
	}
	EXPECT_EQ( progress.fractions.back(), 1.0f );
	EXPECT_EQ( progress.dones.back(), raw.size() );
	for ( unsigned t : progress.totals ) EXPECT_EQ( t, raw.size() );

	// An empty block makes an empty file.
	Bytes empty = Compress( {} );
	ASSERT_TRUE( LZMA::ExtractToFile( empty.data(), (unsigned) empty.size(), dir.File( "empty" ) ) );
	// Needed beside the next check, because ReadFile also returns no bytes for a file that does
	// not exist.
	EXPECT_TRUE( testdata::FileExists( dir.File( "empty" ) ) );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "empty" ) ).empty() );
}

TEST( Lzma, ExtractToFileThatCannotBeWritten )
{
	TempDir dir;
	// Random bytes hardly shrink, and the 1 MiB to be written is 16 times the cap set below.
	Bytes raw = testdata::Random( 1 << 20, 13 );
	Bytes block = Compress( raw );

	// No such folder.
	EXPECT_FALSE( LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "missing/out" ) ) );

	// A file size limit cuts the write short, as a full disk would.
	bool ok;
	{
		// The inner block ends the cap before the checks run; ok is declared outside so that the
		// result outlives it.
		testdata::FileSizeLimit limit( 64 * 1024 );
		ASSERT_TRUE( limit.Active() );
		ok = LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "limited" ) );
	}
	EXPECT_FALSE( ok );
	EXPECT_FALSE( testdata::FileExists( dir.File( "limited" ) ) );
}
