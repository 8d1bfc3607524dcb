/*
 * Checks the two buffer classes, which share one position for reading and writing, a written
 * length and a capacity. Buffer works on a block the caller supplies and refuses what does not
 * fit, while AutoBuffer owns its block and grows it to the exact size asked for. Reads are limited
 * by the capacity and not by the written length, a rule that several cases depend on. The refusal
 * cases check that position and contents stay as they were, also where 32-bit offsets would wrap.
 */
#include "Vantor/Buffer/Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Vantor::AutoBuffer;
using Vantor::Buffer;

TEST( Buffer, EmptyHoldsNothing )
{
	Buffer b;
	EXPECT_EQ( b.GetSize(), 0u );
	EXPECT_EQ( b.GetPos(), 0u );
	EXPECT_EQ( b.GetWritten(), 0u );
	EXPECT_EQ( b.GetBase( 0 ), nullptr );
	char c;
	EXPECT_EQ( b.Read( &c, 1 ), 0u );
}

TEST( Buffer, ExternalBlockCapacityIsStrict )
{
	// 100 bytes can all be read, but a plain Buffer grants a write only when its
	// capacity is strictly greater than the end of the write.
	std::vector<unsigned char> mem( 100 );
	for ( int i = 0; i < 100; i++ ) mem[i] = (unsigned char) i;

	Buffer b( mem.data(), 100 );
	// A supplied block counts as fully written from the start.
	EXPECT_EQ( b.GetWritten(), 100u );

	unsigned char out[100];
	EXPECT_EQ( b.Read( out, 100 ), 100u );
	EXPECT_EQ( memcmp( out, mem.data(), 100 ), 0 );
	EXPECT_EQ( b.GetPos(), 100u );

	unsigned char data[100];
	memset( data, 0xAB, sizeof( data ) );
	// The read left the shared position at 100, so without this the write would start at the end
	// of the block.
	b.SetPos( 0 );
	b.Write( data, 100 );
	EXPECT_EQ( b.GetPos(), 0u ) << "a write of exactly the capacity is refused";
	EXPECT_EQ( mem[0], 0 );

	// 99 is below the capacity of 100, so this one is granted. Byte 99 lies just after it and
	// keeps its fill value.
	b.Write( data, 99 );
	EXPECT_EQ( b.GetPos(), 99u );
	EXPECT_EQ( mem[98], 0xAB );
	EXPECT_EQ( mem[99], 99 );
	EXPECT_FALSE( b.EnsureCapacity( 100 ) );
	EXPECT_TRUE( b.EnsureCapacity( 99 ) );
}

TEST( Buffer, ReadPastCapacityFailsAndKeepsPosition )
{
	unsigned char mem[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	Buffer b( mem, 8 );
	b.SetPos( 6 );

	unsigned char out[4] = {};
	// 6 + 4 is 10, past the capacity of 8. The read is all or nothing: it returns 0 and not the
	// two bytes that are left, and the output stays untouched.
	EXPECT_EQ( b.Read( out, 4 ), 0u );
	EXPECT_EQ( b.GetPos(), 6u );
	EXPECT_EQ( out[0], 0 );

	EXPECT_EQ( b.Read( out, 0 ), 0u );
	EXPECT_EQ( b.Read( out, -1 ), 0u );
	EXPECT_EQ( b.GetPos(), 6u );

	EXPECT_EQ( b.Read( out, 2 ), 2u );
	EXPECT_EQ( out[0], 7 );
	EXPECT_EQ( out[1], 8 );

	// A position near the top of the 32-bit range must not wrap around.
	b.SetPos( 0xFFFFFFFEu );
	EXPECT_EQ( b.Read( out, 4 ), 0u );
	EXPECT_EQ( b.GetPos(), 0xFFFFFFFEu );
}

TEST( Buffer, ReadsAreBoundedByCapacityNotWrittenLength )
{
	// The workshop trailer read: a Buffer over the data, SetPos(length - 4).
	unsigned char mem[12] = { 0 };
	const unsigned int magic = 0xBEEFCACE;
	memcpy( mem + 8, &magic, 4 );

	Buffer b( mem, 12 );
	// Bytes 8 to 11 lie beyond this written length of 2, yet the read below must still deliver
	// them.
	b.SetWritten( 2 );
	b.SetPos( 8 );
	unsigned int v = 0;
	EXPECT_EQ( b.Read( &v, 4 ), 4u );
	EXPECT_EQ( v, magic );
}

TEST( Buffer, HugePositionWriteIsRefused )
{
	// Position arithmetic near 2^32 must not wrap to a small request.
	AutoBuffer b( 64 );
	// 0xFFFFFFF0 + 32 wraps to 16, which a careless check would accept within 64 bytes.
	b.SetPos( 0xFFFFFFF0u );
	unsigned char data[32] = {};
	b.Write( data, 32 );
	EXPECT_EQ( b.GetSize(), 64u );
	EXPECT_EQ( b.GetPos(), 0xFFFFFFF0u );
	EXPECT_EQ( b.GetWritten(), 0u );

	// MoveMem with a wrapping target moves nothing either.
	b.SetPos( 0 );
	b.Write( "abcd", 4 );
	// The arguments are source offset, byte count and target offset. The source range 0 to 32 is
	// valid here, so only the target can cause the refusal.
	b.MoveMem( 0, 32, 0xFFFFFFF0u );
	EXPECT_EQ( b.GetSize(), 64u );
}

TEST( Buffer, SetExternalBufferRepoints )
{
	unsigned char a[4] = { 'a', 'a', 'a', 0 };
	unsigned char c[3] = { 'c', 'c', 0 };
	Buffer b( a, 4 );
	// A position other than 0 shows that repointing resets it.
	b.SetPos( 2 );
	b.SetExternalBuffer( c, 3 );
	EXPECT_EQ( b.GetBase( 0 ), c );
	EXPECT_EQ( b.GetPos(), 0u );
	EXPECT_EQ( b.GetWritten(), 3u );
	EXPECT_EQ( b.ReadString(), "cc" );

	// A negative length is an empty block.
	b.SetExternalBuffer( a, -5 );
	EXPECT_EQ( b.GetSize(), 0u );
}

TEST( Buffer, ClearOfPlainBufferKeepsMemory )
{
	unsigned char mem[16] = {};
	Buffer b( mem, 16 );
	b.SetPos( 5 );
	// Only position and written length go back to 0. The block belongs to the caller and stays
	// attached, unlike AutoBuffer, whose Clear gives its memory up.
	b.Clear();
	EXPECT_EQ( b.GetPos(), 0u );
	EXPECT_EQ( b.GetWritten(), 0u );
	EXPECT_EQ( b.GetSize(), 16u );
	EXPECT_EQ( b.GetBase( 0 ), mem );
}

TEST( Buffer, ReadString )
{
	struct Case
	{
		const char* name;
		// Values with a zero inside are built with an explicit length, since a string made from
		// the bare literal would end at that zero.
		std::string bytes;
		unsigned int pos;
		std::string expected;
		// The terminator is consumed but not returned: "ab" from position 0 ends at 3. A start at
		// or past the capacity leaves the position alone.
		unsigned int posAfter;
	};
	const Case cases[] = {
		{ "up to the zero, which is consumed", std::string( "ab\0cd", 5 ), 0, "ab", 3 },
		{ "no zero: everything to the capacity", "abcd", 1, "bcd", 4 },
		{ "at the capacity: empty", "abcd", 4, "", 4 },
		{ "past the capacity: empty", "abcd", 9, "", 9 },
		{ "zero first", std::string( "\0x", 2 ), 0, "", 1 },
	};
	for ( const Case& c : cases )
	{
		// The copy gives each case a writable block of exactly its own size, so the capacity is
		// where the text ends.
		std::string mem = c.bytes;
		Buffer b( &mem[0], (int) mem.size() );
		b.SetPos( c.pos );
		EXPECT_EQ( b.ReadString(), c.expected ) << c.name;
		EXPECT_EQ( b.GetPos(), c.posAfter ) << c.name;
	}
}

TEST( AutoBuffer, ZeroOwnsNothing )
{
	AutoBuffer b( 0 );
	EXPECT_EQ( b.GetBase( 0 ), nullptr );
	EXPECT_EQ( b.GetSize(), 0u );
	EXPECT_TRUE( b.EnsureCapacity( 0 ) );
	EXPECT_EQ( b.GetBase( 0 ), nullptr );
}

TEST( AutoBuffer, ExactCapacityGrantedWithoutReallocation )
{
	AutoBuffer b( 32 );
	void* p = b.GetBase( 0 );
	ASSERT_NE( p, nullptr );
	// A request equal to the capacity is granted here, where a plain Buffer refuses it. The
	// unchanged pointer shows that the block was not replaced.
	EXPECT_TRUE( b.EnsureCapacity( 32 ) );
	EXPECT_EQ( b.GetBase( 0 ), p );
	EXPECT_EQ( b.GetSize(), 32u );

	// Growth is exact.
	EXPECT_TRUE( b.EnsureCapacity( 33 ) );
	EXPECT_EQ( b.GetSize(), 33u );
}

TEST( AutoBuffer, GrowthKeepsData )
{
	AutoBuffer b( 4 );
	std::string expected;
	// From the fifth byte on each write exceeds the capacity by one, so the data has to survive
	// thousands of growth steps.
	for ( int i = 0; i < 5000; i++ )
	{
		char c = (char) ( 'a' + i % 26 );
		b.Write( &c, 1 );
		expected += c;
	}
	EXPECT_EQ( b.GetWritten(), 5000u );
	EXPECT_EQ( b.GetPos(), 5000u );
	EXPECT_EQ( b.GetSize(), 5000u );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 5000 ), expected );
}

TEST( AutoBuffer, WriteStringAndBuffer )
{
	AutoBuffer a( 0 );
	EXPECT_EQ( a.WriteString( "hello", true ), 6u );
	EXPECT_EQ( a.GetWritten(), 6u );
	// Returns 2 + 1 = 3 although only two bytes are stored, so the written length goes from 6 to
	// 8. The result cannot be used to advance an offset when the terminator is left out.
	EXPECT_EQ( a.WriteString( "xy", false ), 3u ) << "the count always includes the terminator";
	EXPECT_EQ( a.GetWritten(), 8u );

	AutoBuffer b( 0 );
	b.Write( ">", 1 );
	// Appends all 8 written bytes from the start of the source, although the source's own position
	// stands at 8. With the ">" that makes 9.
	b.WriteBuffer( a );
	EXPECT_EQ( b.GetWritten(), 9u );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 9 ), std::string( ">hello\0xy", 9 ) );

	// Appending a buffer to itself.
	b.WriteBuffer( b );
	// Growing from 9 to 18 bytes can move the block that is also the source, so a source pointer
	// taken before the growth would no longer hold.
	EXPECT_EQ( b.GetWritten(), 18u );
	EXPECT_EQ( memcmp( b.GetBase( 0 ), b.GetBase( 9 ), 9 ), 0 );
}

TEST( AutoBuffer, WrittenLengthIsTheHighestPosition )
{
	AutoBuffer b( 0 );
	b.Write( "abcdef", 6 );
	b.SetPos( 2 );
	b.Write( "XY", 2 );
	// The overwrite covers offsets 2 and 3 and ends at 4, below the earlier end of 6, so the
	// written length stays.
	EXPECT_EQ( b.GetPos(), 4u );
	EXPECT_EQ( b.GetWritten(), 6u );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 6 ), "abXYef" );
}

TEST( AutoBuffer, ClearFreesMemory )
{
	AutoBuffer b( 64 );
	b.Write( "abc", 3 );
	b.Clear();
	EXPECT_EQ( b.GetBase( 0 ), nullptr );
	EXPECT_EQ( b.GetSize(), 0u );
	EXPECT_EQ( b.GetPos(), 0u );
	EXPECT_EQ( b.GetWritten(), 0u );

	// The next write allocates again.
	b.Write( "z", 1 );
	EXPECT_EQ( b.GetSize(), 1u );
	EXPECT_EQ( *(const char*) b.GetBase( 0 ), 'z' );
}

TEST( AutoBuffer, HttpBodyPattern )
{
	// Sized exactly to the body; ReadString gives the text up to the first zero
	// or the whole body.
	const std::string bodies[] = { "plain body", std::string( "first\0second", 12 ) };
	const std::string expected[] = { "plain body", "first" };
	for ( int i = 0; i < 2; i++ )
	{
		AutoBuffer b( 32 );
		// Drops the 32 bytes first. Otherwise the request for 10 bytes would already be met, the
		// capacity would stay 32 and ReadString could run past the body.
		b.Clear();
		ASSERT_TRUE( b.EnsureCapacity( (unsigned int) bodies[i].size() ) );
		// The copy goes around Write, so the written length does not follow it. ReadString still
		// works because it stops at the capacity.
		memcpy( b.GetBase( 0 ), bodies[i].data(), bodies[i].size() );
		b.SetPos( 0 );
		EXPECT_EQ( b.ReadString(), expected[i] );
	}
}

TEST( AutoBuffer, TrimLeft )
{
	struct Case
	{
		unsigned int pos;
		unsigned int trim;
		std::string rest;
		// The position moves left with the data: 6 - 2 gives 4, while 2 - 3 stops at 0.
		unsigned int posAfter;
	};
	const Case cases[] = {
		{ 6, 2, "cdef", 4 },
		{ 2, 3, "def", 0 },	  // position never goes below 0
		{ 6, 0, "abcdef", 6 }, // nothing
		{ 6, 10, "", 0 },	  // clamped to the written length
		{ 6, 6, "", 0 },
	};
	for ( const Case& c : cases )
	{
		AutoBuffer b( 0 );
		b.Write( "abcdef", 6 );
		b.SetPos( c.pos );
		b.TrimLeft( c.trim );
		EXPECT_EQ( b.GetWritten(), c.rest.size() ) << c.trim;
		EXPECT_EQ( b.GetPos(), c.posAfter ) << c.trim;
		EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), b.GetWritten() ), c.rest ) << c.trim;
	}
}

TEST( AutoBuffer, MoveMemOverlapAndGrowth )
{
	AutoBuffer b( 0 );
	b.Write( "abcdef", 6 );
	// Source 0 to 3 and target 2 to 5 overlap. A plain forward byte copy would reread what it had
	// just written and give "ababab".
	b.MoveMem( 0, 4, 2 );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 6 ), "ababcd" );

	// The target may lie beyond the capacity: the buffer grows.
	b.MoveMem( 0, 3, 10 );
	// The new size is the end of the target, 10 + 3.
	EXPECT_EQ( b.GetSize(), 13u );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 10 ), 3 ), "aba" );

	// A source beyond the block moves nothing.
	b.MoveMem( 100, 3, 0 );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 3 ), "aba" );
}
