// The data tree: typed adders and their texts, order, copies, and trees too
// deep for one native frame per level.

#include "Vantor/Data/Json.h"
#include "Vantor/Data/Tree.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

using Vantor::Data::Tree;
namespace Types = Vantor::Data::Types;

// Every row pairs a child reference returned by an adder with the name, type and text it should
// hold. The braces evaluate top to bottom, so the early references must stay valid while later
// adders append to the same root.
TEST( DataTree, TypedAdders )
{
	Tree root;
	struct Row
	{
		Tree& child;
		const char* name;
		uint8_t type;
		const char* text;
	};
	const Row rows[] = {
		{ root.AddChildDouble( "d", 0.1 ), "d", Types::Double, "0.10000000000000001" },
		{ root.AddChildDouble( "whole", 1.0 ), "whole", Types::Double, "1" },
		{ root.AddChildInt( "i", -5 ), "i", Types::Int, "-5" },
		{ root.AddChildBool( "f", false ), "f", Types::Bool, "false" },
		{ root.AddChildBool( "t", true ), "t", Types::Bool, "true" },
		{ root.AddChildString( "s", "text" ), "s", Types::String, "text" },
		{ root.AddChild(), "", Types::Branch, "" },
	};
	for ( const Row& r : rows )
	{
		SCOPED_TRACE( r.name );
		EXPECT_EQ( r.child.m_strName, r.name );
		EXPECT_EQ( r.child.m_iType, r.type );
		EXPECT_EQ( r.child.m_strValue, r.text );
		EXPECT_FALSE( r.child.HasChildren() );
	}
	EXPECT_EQ( root.m_iType, Types::Branch );
	EXPECT_EQ( root.m_Children.size(), 7u );

	// The per-kind helpers.
	EXPECT_EQ( Vantor::Data::Value<float>::ToText( 0.5f ), "0.5" );
	EXPECT_EQ( Vantor::Data::Value<float>::ToText( 2.0f ), "2" );
	// Empty text reads as zero, leading blanks are skipped, hexadecimal is accepted for doubles,
	// and parsing stops at the first character that does not fit, so "2.5junk" gives 2.5.
	EXPECT_EQ( Vantor::Data::Value<float>::FromText( "" ), 0.0f );
	EXPECT_EQ( Vantor::Data::Value<int>::FromText( "" ), 0 );
	EXPECT_EQ( Vantor::Data::Value<int>::FromText( " 42" ), 42 );
	EXPECT_EQ( Vantor::Data::Value<double>::FromText( "0x10" ), 16.0 );
	EXPECT_EQ( Vantor::Data::Value<double>::FromText( "2.5junk" ), 2.5 );
	EXPECT_FALSE( Vantor::Data::Value<bool>::FromText( "" ) );
	// Truth is not just "has text": "no" is false while an arbitrary "x" is true.
	EXPECT_FALSE( Vantor::Data::Value<bool>::FromText( "no" ) );
	EXPECT_TRUE( Vantor::Data::Value<bool>::FromText( "x" ) );
}

TEST( DataTree, DoubleTextIsPrintfG17 )
{
	// The double text is exactly what "%.17g" prints, for values of every size.
	std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e-4, -1e-4, 9.9999999999999991e-5, 1e17, 1e16, 1e15,
		9007199254740992.0, 9007199254740993.0, 9007199254740994.0, 99999999999999984.0, 99999999999999999.0,
		123.45, 0.30000000000000004, 2.98023223876953125e-8, 1.52587890625e-5, 5e-324, 2.2250738585072014e-308,
		std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
		std::nan( "" ) };
	// Neighbours one step either side of the limits, where rounding could pick the wrong notation.
	// With 17 digits, %g changes to an exponent below 1e-4 and from 1e17 upwards.
	for ( double v : { 1e-4, 1e17, 1e16, 1.0, 0.001, 1e5 } )
	{
		values.push_back( std::nextafter( v, 0.0 ) );
		values.push_back( std::nextafter( v, 1e300 ) );
	}
	// The fixed seed makes a failing run repeatable.
	std::mt19937_64 rng( 3 );
	for ( int i = 0; i < 100000; i++ )
	{
		values.push_back( std::bit_cast<double>( rng() ) ); // any size
		// Everyday sizes, where most numbers are.
		double mag = std::ldexp( 1.0 + double( rng() >> 12 ) / 4503599627370496.0, int( rng() % 70 ) - 15 );
		// The shift leaves 52 random bits, so the fraction lies in [1, 2) and is scaled by a power
		// of two from -15 to 54.
		values.push_back( ( rng() & 1 ) ? -mag : mag );
		// Two-decimal numbers from -10000.00 to 10000.00.
		values.push_back( double( int64_t( rng() % 2000001 ) - 1000000 ) / 100.0 );
		// Exactly halfway cases at the 18th digit: small odd multiples of powers of two.
		values.push_back( std::ldexp( double( ( rng() % 4096 ) | 1 ), -int( rng() % 60 ) ) );
	}
	for ( double v : values )
	{
		// The C standard leaves the exact spelling of NaN to the library, so there is no fixed
		// text to compare with. Random bit patterns can produce NaN too.
		if ( std::isnan( v ) ) continue;
		char expected[64];
		snprintf( expected, sizeof( expected ), "%.17g", v );
		// The raw bits in the message identify the failing double exactly.
		ASSERT_EQ( Vantor::Data::Value<double>::ToText( v ), expected ) << std::bit_cast<uint64_t>( v );
	}
}

TEST( DataTree, OrderDuplicatesAndStableReferences )
{
	Tree root;
	Tree& first = root.AddChildString( "k", "1" );
	for ( int i = 0; i < 1000; i++ ) root.AddChildInt( "n", i );
	root.AddChildString( "k", "2" );
	EXPECT_EQ( first.m_strValue, "1" ); // list elements do not move
	EXPECT_EQ( root.m_Children.size(), 1002u );
	EXPECT_EQ( root.m_Children.front().m_strValue, "1" );
	EXPECT_EQ( root.m_Children.back().m_strName, "k" );
	EXPECT_EQ( root.m_Children.back().m_strValue, "2" );
	int expected = 0;
	// Skips the two "k" entries at the ends; what lies between must be 0 to 999 in the order
	// added.
	for ( auto it = std::next( root.m_Children.begin() ); it != std::prev( root.m_Children.end() ); ++it )
		EXPECT_EQ( it->m_strValue, std::to_string( expected++ ) );
}

TEST( DataTree, CopiesAreDeepAndIndependent )
{
	Tree root;
	root.m_strName = "root";
	Tree& branch = root.AddChild();
	branch.m_strName = "b";
	// Adders return the new child, so the string goes below the Int node "x", which then has both
	// a value and a child.
	branch.AddChildInt( "x", 1 ).AddChildString( "under a leaf", "y" );
	root.AddChildBool( "flag", true );

	Tree copy( root );
	EXPECT_EQ( copy.m_strName, "root" );
	ASSERT_EQ( copy.m_Children.size(), 2u );
	Tree& copiedBranch = copy.m_Children.front();
	ASSERT_EQ( copiedBranch.m_Children.size(), 1u );
	EXPECT_EQ( copiedBranch.m_Children.front().m_Children.front().m_strValue, "y" );

	copiedBranch.m_Children.front().m_strValue = "changed";
	EXPECT_EQ( branch.m_Children.front().m_strValue, "1" );

	std::string a, b;
	Vantor::Data::Json::Export( root, a, false );
	Tree assigned;
	// This child must be gone after the assignment, or the two exports would differ.
	assigned.AddChildInt( "old", 1 );
	assigned = root;
	Vantor::Data::Json::Export( assigned, b, false );
	EXPECT_EQ( a, b );

	// Taking over a node from inside the tree itself.
	Tree inner = root;
	// The source is owned by the destination's own child list. Its contents must be taken out
	// before the old children are released, or the move would read a destroyed node.
	inner = std::move( inner.m_Children.front() );
	EXPECT_EQ( inner.m_strName, "b" );
	EXPECT_EQ( inner.m_Children.size(), 1u );
}

TEST( DataTree, MillionLevelsDeep )
{
	// Copy, export and destruction each walk a million levels without using a
	// native frame per level.
	Tree root;
	Tree* node = &root;
	for ( int i = 0; i < 1000000; i++ ) node = &node->AddChild();
	// The named child turns the deepest branch into an object; the branches above hold one unnamed
	// child and export as arrays.
	node->AddChildInt( "leaf", 7 );

	Tree copy( root );
	std::string json;
	Vantor::Data::Json::Export( copy, json, false );
	// A million arrays around one object.
	EXPECT_EQ( json.size(), 1000000u * 2 + std::string( "{\"leaf\":7}" ).size() );
	// Skips the million opening brackets to land on the ten characters of the object.
	EXPECT_EQ( json.substr( 1000000, 10 ), "{\"leaf\":7}" );
}
