// The JSON reader and writer over the data tree: the format's mapping rules, a
// conformance suite of parser test files, deep nesting and odd values.

#include "Vantor/Data/Json.h"
#include "Vantor/Data/Tree.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>

using Vantor::Data::Tree;
namespace Json = Vantor::Data::Json;
namespace Types = Vantor::Data::Types;

namespace
{
	// The output string starts with text in it, so a comparison also shows that Export replaces
	// the content and does not append.
	std::string Export( const Tree& tree, bool pretty = false )
	{
		std::string out = "untouched";
		EXPECT_TRUE( Json::Export( tree, out, pretty ) );
		return out;
	}

	// Import and export again; "refused" when Import fails.
	std::string Through( const std::string& text )
	{
		// "refused" cannot be mistaken for a result, since exported text starts with a bracket or
		// a brace.
		Tree tree;
		if ( !Json::Import( tree, text.c_str() ) ) return "refused";
		return Export( tree );
	}

	// Nested( 3 ) gives "[[[]]]".
	std::string Nested( int depth ) { return std::string( depth, '[' ) + std::string( depth, ']' ); }
}

TEST( Json, ImportExportTable )
{
	struct Case
	{
		const char* in;
		const char* out;
	};
	// Numbers are read as doubles, so 1 comes back as 1.0. The tree does not keep whether a
	// container was an object or an array: the writer decides by the names of the children, which
	// turns {"": 1} into [1.0] and {} into []. The integer -0 loses its sign while -0.0 keeps it,
	// and repeated keys are all kept.
	const Case cases[] = {
		{ "[1,2,]", "[1.0,2.0]" },
		{ "// line comment\n[1, /* block */ 2]", "[1.0,2.0]" },
		{ "{\"a\":1,}", "{\"a\":1.0}" },
		{ "5", "refused" },
		{ "\"x\"", "refused" },
		{ "", "refused" },
		{ "{\"a\":1", "refused" },
		{ "[NaN]", "refused" },
		{ "['x']", "refused" },
		{ "{\"a\": null}", "{\"a\":\"\"}" },
		{ "{\"n\": 1}", "{\"n\":1.0}" },
		{ "{\"\": 1}", "[1.0]" },
		{ "[[1],[2]]", "[[1.0],[2.0]]" },
		{ "{\"a\":1,\"a\":2}", "{\"a\":1.0,\"a\":2.0}" },
		{ "{\"s\":\"a\\\"b\\\\c\\n\\u0001/\"}", "{\"s\":\"a\\\"b\\\\c\\n\\u0001/\"}" },
		{ "[\"\xc3\xa9\"]", "[\"\xc3\xa9\"]" },
		{ "[true,false,null]", "[true,false,\"\"]" },
		{ "[0.1, 1e300, -0, -0.0, 12345678901234567890]", "[0.1,1e300,0.0,-0.0,12345678901234568000.0]" },
		{ "{\"a\":{},\"b\":[]}", "{\"a\":[],\"b\":[]}" },
		{ "[]", "[]" },
		{ "{}", "[]" },
	};
	for ( const Case& c : cases ) EXPECT_EQ( Through( c.in ), c.out ) << c.in;
}

TEST( Json, ImportBuildsTypedChildrenInDocumentOrder )
{
	Tree tree;
	tree.m_strName = "keep";
	// A child from before the call shows that Import appends to the tree and does not clear it.
	tree.AddChildString( "existing", "x" );
	ASSERT_TRUE( Json::Import( tree, "{\"s\":\"t\",\"n\":0.1,\"b\":true,\"z\":null,\"o\":{\"x\":[1,[2,3]]},\"last\":1}" ) );
	EXPECT_EQ( tree.m_strName, "keep" );
	// One existing child plus the six members of the text. It has to be an ASSERT, as the loop
	// below advances an iterator once per row.
	ASSERT_EQ( tree.m_Children.size(), 7u );

	struct Row
	{
		const char* name;
		uint8_t type;
		const char* value;
	};
	// Values are held as text. Doubles carry up to 17 significant digits, enough to read back the
	// same number, so 0.1 is stored as 0.10000000000000001 and 1 simply as "1".
	const Row rows[] = {
		{ "existing", Types::String, "x" }, { "s", Types::String, "t" }, { "n", Types::Double, "0.10000000000000001" },
		{ "b", Types::Bool, "true" },		{ "z", Types::Null, "" },	  { "o", Types::Branch, "" },
		{ "last", Types::Double, "1" },
	};
	auto it = tree.m_Children.begin();
	for ( const Row& r : rows )
	{
		EXPECT_EQ( it->m_strName, r.name );
		EXPECT_EQ( it->m_iType, r.type ) << r.name;
		EXPECT_EQ( it->m_strValue, r.value ) << r.name;
		++it;
	}

	// Index 5 is "o", after existing, s, n, b and z.
	const Tree& o = *std::next( tree.m_Children.begin(), 5 );
	const Tree& x = o.m_Children.front();
	EXPECT_EQ( x.m_strName, "x" );
	ASSERT_EQ( x.m_Children.size(), 2u );
	EXPECT_EQ( x.m_Children.front().m_strValue, "1" );
	// An array inside an array becomes an unnamed branch.
	EXPECT_EQ( x.m_Children.back().m_iType, Types::Branch );
	EXPECT_EQ( x.m_Children.back().m_Children.front().m_strValue, "2" );
	EXPECT_EQ( x.m_Children.back().m_Children.back().m_strValue, "3" );

	// A refused text leaves the tree as it was.
	EXPECT_FALSE( Json::Import( tree, "[1,2,{" ) );
	// The text breaks off after 1 and 2 were already read, and neither may show up in the tree.
	EXPECT_EQ( tree.m_Children.size(), 7u );
	EXPECT_FALSE( Json::Import( tree, nullptr ) );
}

TEST( Json, EmbeddedZerosKeepTheirLength )
{
	Tree tree;
	ASSERT_TRUE( Json::Import( tree, "{\"a\\u0000b\":\"x\\u0000y\"}" ) );
	ASSERT_EQ( tree.m_Children.size(), 1u );
	EXPECT_EQ( tree.m_Children.front().m_strName, std::string( "a\0b", 3 ) );
	EXPECT_EQ( tree.m_Children.front().m_strValue, std::string( "x\0y", 3 ) );
	EXPECT_EQ( Export( tree ), "{\"a\\u0000b\":\"x\\u0000y\"}" );
}

TEST( Json, ExportMapping )
{
	Tree tree;
	tree.AddChildString( "a", "1" );
	tree.AddChildInt( "", 2 );
	tree.AddChildBool( "", true );
	// One named child is enough to make the container an object, and the unnamed ones then get
	// made-up names. Without any name it would be an array.
	EXPECT_EQ( Export( tree ), "{\"a\":\"1\",\"_1_\":2,\"_2_\":true}" );

	// The counter counts only unnamed children, wherever they stand.
	Tree mixed;
	mixed.AddChildInt( "", 1 );
	mixed.AddChildInt( "x", 2 );
	mixed.AddChildInt( "", 3 );
	mixed.AddChildInt( "", 4 );
	EXPECT_EQ( Export( mixed ), "{\"_1_\":1,\"x\":2,\"_2_\":3,\"_3_\":4}" );
	// Continues until the counter has two digits. The child with value 5 is named _4_, because "x"
	// did not use up a number.
	for ( int i = 5; i <= 12; i++ ) mixed.AddChildInt( "", i );
	EXPECT_EQ( Export( mixed ), "{\"_1_\":1,\"x\":2,\"_2_\":3,\"_3_\":4,\"_4_\":5,\"_5_\":6,\"_6_\":7,\"_7_\":8,\"_8_\":9,"
							   "\"_9_\":10,\"_10_\":11,\"_11_\":12}" );

	EXPECT_EQ( Export( Tree() ), "[]" );
	Tree withEmpty;
	// A child straight from AddChild is an empty branch and is written as [].
	withEmpty.AddChild();
	withEmpty.AddChild().m_strName = "named";
	EXPECT_EQ( Export( withEmpty ), "{\"_1_\":[],\"named\":[]}" );

	Tree floats;
	Tree& f = floats.AddChild();
	// The text is narrowed to float before writing. The float nearest 0.1 prints as
	// 0.10000000149011612 once widened to double, while the Double leaf below stays 0.1.
	f.m_iType = Types::Float;
	f.m_strValue = "0.1";
	Tree& d = floats.AddChild();
	d.m_iType = Types::Double, d.m_strValue = "0.1";
	Tree& whole = floats.AddChild();
	whole.m_iType = Types::Double, whole.m_strValue = "1";
	Tree& unknown = floats.AddChild();
	// A type the writer does not know is written as a string.
	unknown.m_iType = 42, unknown.m_strValue = "as text";
	Tree& null = floats.AddChild();
	null.m_iType = Types::Null;
	EXPECT_EQ( Export( floats ), "[0.10000000149011612,0.1,1.0,\"as text\",\"\"]" );

	// A leaf with children is written as a container.
	Tree leafy;
	// AddChildInt returns the new child, so "inner" goes under "n". The value 5 does not appear in
	// the output.
	leafy.AddChildInt( "n", 5 ).AddChildInt( "inner", 6 );
	EXPECT_EQ( Export( leafy ), "{\"n\":{\"inner\":6}}" );
}

TEST( Json, NumberLeavesAreWrittenAsTheWriterWritesTheirValue )
{
	// Every number leaf is written as RapidJSON writes the value its text reads
	// as (float texts narrowed first), whatever shape the text has.
	std::vector<std::string> texts = { "0", "-0", "1", "-1", "7", "10", "100000", "16777216", "16777217", "9999999",
		"99999999", "123456789012345", "999999999999999", "-999999999999999", "1000000000000000", "9007199254740992",
		"9007199254740993", "12345678901234567890", "007", "-007", "00", "+5", "5.", "5.0", "1e5", "1E5", "0x10", " 5",
		"5 ", "-", "", "--1", "1-", "0.5", "-0.0", "123.45", "0.10000000000000001", "1e-7", "4.9406564584124654e-324" };
	// The fixed seed gives the same 3400 texts on each run: 17 lengths with 200 texts each, half
	// of them negative.
	std::mt19937_64 rng( 11 );
	for ( int digits = 1; digits <= 17; digits++ )
	{
		for ( int i = 0; i < 200; i++ )
		{
			std::string t = ( i % 2 ) ? "-" : "";
			// The first digit is 1 to 9, so these texts have no leading zeros; the list above
			// covers those. Lengths of 16 and 17 digits go past 2^53, where not every integer fits
			// a double.
			t += char( '1' + rng() % 9 );
			for ( int d = 1; d < digits; d++ ) t += char( '0' + rng() % 10 );
			texts.push_back( t );
		}
	}

	for ( uint8_t type : { Types::Double, Types::Float } )
	{
		Tree tree;
		rapidjson::StringBuffer buffer;
		// RapidJSON's own writer builds the expected text, so its number format is not repeated
		// here by hand.
		rapidjson::Writer<rapidjson::StringBuffer> writer( buffer );
		writer.StartArray();
		for ( const std::string& t : texts )
		{
			Tree& leaf = tree.AddChild();
			leaf.m_iType = type;
			leaf.m_strValue = t;
			// strtod reads as far as the text makes sense: "5 " gives 5, "1-" gives 1, "0x10"
			// gives 16 and "--1" gives 0.
			double value = t.empty() ? 0 : std::strtod( t.c_str(), nullptr );
			// 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216.
			if ( type == Types::Float ) value = (float) value;
			writer.Double( value );
		}
		writer.EndArray();
		// The leaves have no names, so the tree is written as an array like the reference, and one
		// comparison covers all texts.
		EXPECT_EQ( Export( tree ), buffer.GetString() ) << "type " << int( type );
	}
}

TEST( Json, NonFiniteNumbersBecomeNull )
{
	Tree tree;
	tree.AddChildDouble( "inf", std::numeric_limits<double>::infinity() );
	tree.AddChildDouble( "ninf", -std::numeric_limits<double>::infinity() );
	tree.AddChildDouble( "nan", std::nan( "" ) );
	Tree& f = tree.AddChild();
	f.m_strName = "float";
	// 1e40 is a valid double but lies above the largest float, about 3.4e38, so narrowing turns it
	// into infinity.
	f.m_iType = Types::Float, f.m_strValue = "1e40";
	tree.AddChildDouble( "ok", 2.5 );
	std::string out = Export( tree );
	EXPECT_EQ( out, "{\"inf\":null,\"ninf\":null,\"nan\":null,\"float\":null,\"ok\":2.5}" );
	Tree back;
	// The reader refuses NaN, so null is what keeps such a tree readable after export.
	EXPECT_TRUE( Json::Import( back, out.c_str() ) );
}

TEST( Json, PrettyOutput )
{
	Tree tree;
	tree.AddChildInt( "a", 1 );
	Tree& list = tree.AddChild();
	list.m_strName = "l";
	list.AddChildBool( "", true );
	list.AddChildString( "", "s" );
	tree.AddChild().m_strName = "e";
	// Tabs indent, an empty container stays on its line as [], and no line break follows the last
	// brace.
	EXPECT_EQ( Export( tree, true ), "{\n\t\"a\": 1,\n\t\"l\": [\n\t\ttrue,\n\t\t\"s\"\n\t],\n\t\"e\": []\n}" );
}

TEST( Json, RoundTripOfEveryValueType )
{
	// Numbers come back as doubles and null as an empty string (the writer
	// puts "" for it); order and the other types stay.
	Tree tree;
	tree.AddChild().m_strName = "branch";
	tree.AddChildString( "string", "s" );
	Tree& f = tree.AddChild();
	// 0.25 is exact in binary, so the narrowing to float does not change its digits as it would
	// for 0.1.
	f.m_strName = "float", f.m_iType = Types::Float, f.m_strValue = "0.25";
	tree.AddChildInt( "int", -7 );
	tree.AddChildBool( "bool", false );
	tree.AddChildDouble( "double", 0.1 );
	Tree& n = tree.AddChild();
	n.m_strName = "null", n.m_iType = Types::Null;

	Tree back;
	ASSERT_TRUE( Json::Import( back, Export( tree ).c_str() ) );
	struct Row
	{
		const char* name;
		uint8_t type;
		const char* value;
	};
	const Row rows[] = {
		{ "branch", Types::Branch, "" },  { "string", Types::String, "s" },	 { "float", Types::Double, "0.25" },
		{ "int", Types::Double, "-7" },	  { "bool", Types::Bool, "false" }, { "double", Types::Double, "0.10000000000000001" },
		{ "null", Types::String, "" },
	};
	// Checked first, because the loop steps through the children once per row and would run past
	// the end of a shorter list.
	ASSERT_EQ( back.m_Children.size(), std::size( rows ) );
	auto it = back.m_Children.begin();
	for ( const Row& r : rows )
	{
		EXPECT_EQ( it->m_strName, r.name );
		EXPECT_EQ( it->m_iType, r.type ) << r.name;
		EXPECT_EQ( it->m_strValue, r.value ) << r.name;
		++it;
	}
	// And a second pass changes nothing more.
	EXPECT_EQ( Export( back ), Through( Export( back ) ) );
}

TEST( Json, DeepNesting )
{
	// MaxDepth itself is still accepted; one level more is not.
	EXPECT_NE( Through( Nested( Json::MaxDepth ) ), "refused" );
	EXPECT_EQ( Through( Nested( Json::MaxDepth + 1 ) ), "refused" );
	// Far beyond the limit, the answer must be an ordinary refusal and not an exhausted stack. The
	// next line does the same with brackets that never close, and the objects below do it with
	// members.
	EXPECT_EQ( Through( Nested( 100000 ) ), "refused" );
	EXPECT_EQ( Through( std::string( 100000, '[' ) ), "refused" );

	std::string objects;
	for ( int i = 0; i < 100000; i++ ) objects += "{\"a\":";
	objects += "1";
	objects += std::string( 100000, '}' );
	EXPECT_EQ( Through( objects ), "refused" );

	// The refused tree is left untouched.
	Tree tree;
	tree.AddChildInt( "x", 1 );
	EXPECT_FALSE( Json::Import( tree, Nested( 100000 ).c_str() ) );
	EXPECT_EQ( tree.m_Children.size(), 1u );
}

namespace
{
	// Levels of containers under the tree, the tree itself counted as 1, along
	// the last child of each level.
	int DepthAlongLast( const Tree& tree )
	{
		// Walks down in a loop, so the depth of the tree costs no stack. A branch holding one
		// empty branch counts as 2.
		int depth = 1;
		const Tree* node = &tree;
		while ( !node->m_Children.empty() && node->m_Children.back().m_iType == 0 )
		{
			node = &node->m_Children.back();
			depth++;
		}
		return depth;
	}
}

TEST( Json, DeepNestingCanBeLeftOutInsteadOfRefused )
{
	std::string objects;
	// Each level has an array under "a" and then the next object under the same key. The nested
	// object comes last, which is the child DepthAlongLast follows, and the array gives the reader
	// something to skip on the way.
	for ( int i = 0; i < 100000; i++ ) objects += "{\"a\":[\"skipped\",{\"k\":null}],\"a\":";
	objects += "1";
	objects += std::string( 100000, '}' );

	struct
	{
		const char* name;
		std::string text;
		// Whether Import has to report that something was dropped.
		bool leftOut;
		const char* keptNames; // names of the top-level children, in order
		int deepDepth;         // depth along the "deep" member, 0: no such member
	} cases[] = {
		{ "arrays", "{\"a\":1,\"deep\":" + Nested( Json::MaxDepth ) + ",\"b\":[2,{\"c\":3}]}", true, "a,deep,b", Json::MaxDepth },
		{ "objects", "{\"x\":true,\"deep\":" + objects + ",\"y\":\"z\"}", true, "x,deep,y", Json::MaxDepth },
		{ "at the limit", "{\"deep\":" + Nested( Json::MaxDepth - 1 ) + "}", false, "deep", Json::MaxDepth },
		{ "member beyond the limit", std::string( Json::MaxDepth, '[' ) + "{\"gone\":[1]}" + std::string( Json::MaxDepth, ']' ), true, "", 0 },
	};
	for ( const auto& c : cases )
	{
		SCOPED_TRACE( c.name );
		Tree tree;
		// Starts as the opposite of the expected answer, so the check fails if Import does not set
		// it.
		bool leftOut = !c.leftOut;
		ASSERT_TRUE( Json::Import( tree, c.text.c_str(), leftOut ) );
		EXPECT_EQ( leftOut, c.leftOut );
		std::string names;
		// In the last case the only top-level child is an unnamed array, so the joined names are
		// an empty string.
		for ( const Tree& child : tree.m_Children ) names += ( names.empty() ? "" : "," ) + child.m_strName;
		EXPECT_EQ( names, c.keptNames );
		for ( const Tree& child : tree.m_Children )
		{
			if ( child.m_strName != "deep" ) continue;
			// The tree's own level plus the chain under "deep".
			EXPECT_EQ( 1 + DepthAlongLast( child ), c.deepDepth );
		}
		// Without leave-out the same text is refused exactly when something
		// was left out.
		Tree strict;
		// For example, Nested( MaxDepth - 1 ) under "deep" reaches exactly MaxDepth with the outer
		// object counted, so both forms accept it.
		EXPECT_EQ( Json::Import( strict, c.text.c_str() ), !c.leftOut );
	}

	// Members after the left-out part are kept with their values.
	Tree tree;
	bool leftOut = false;
	ASSERT_TRUE( Json::Import( tree, ( "{\"deep\":" + Nested( Json::MaxDepth ) + ",\"b\":[2,{\"c\":3}]}" ).c_str(), leftOut ) );
	const std::string out = Export( tree );
	// Only the end is compared, as the length of the nested part depends on MaxDepth. The three
	// closing brackets show that "b" follows the shortened array at the top level and not inside
	// it.
	const std::string tail = "]]],\"b\":[2.0,{\"c\":3.0}]}";
	ASSERT_GT( out.size(), tail.size() );
	EXPECT_EQ( out.substr( out.size() - tail.size() ), tail );

	// Text that does not parse is still refused, and the tree left alone.
	Tree kept;
	kept.AddChildInt( "x", 1 );
	// Set to true beforehand to show that a failed call resets it to false.
	leftOut = true;
	EXPECT_FALSE( Json::Import( kept, std::string( 100000, '[' ).c_str(), leftOut ) );
	EXPECT_FALSE( leftOut );
	EXPECT_EQ( kept.m_Children.size(), 1u );
}

TEST( Json, ConformanceSuite )
{
	// Accepted although a strict parser refuses them: comments and trailing
	// commas are allowed on purpose.
	const std::set<std::string> acceptedByDesign = {
		"n_array_extra_comma.json",
		"n_array_number_and_comma.json",
		"n_object_trailing_comma.json",
		"n_object_lone_continuation_byte_in_key_and_trailing_comma.json",
		"n_object_trailing_comment.json",
		"n_object_trailing_comment_slash_open.json",
		"n_structure_object_with_comment.json",
	};
	// Valid JSON whose root is not an object or an array: the reader wants a
	// container at the top.
	const std::set<std::string> refusedByDesign = {
		"y_string_space.json",
		"y_structure_lonely_false.json",
		"y_structure_lonely_int.json",
		"y_structure_lonely_negative_real.json",
		"y_structure_lonely_null.json",
		"y_structure_lonely_string.json",
		"y_structure_lonely_true.json",
		"y_structure_string_empty.json",
	};

	// The folder comes from a macro that has to be defined as a string when this is compiled. If
	// it cannot be opened the test fails and is not skipped.
	const std::string dirPath = FOYER_JSON_SUITE;
	DIR* dir = opendir( dirPath.c_str() );
	ASSERT_NE( dir, nullptr ) << dirPath;
	int counted = 0;
	while ( dirent* entry = readdir( dir ) )
	{
		std::string name = entry->d_name;
		// Fewer than six characters cannot be a name plus ".json". The size test comes first so
		// that the subtraction cannot wrap around for entries such as "." and "..".
		if ( name.size() < 6 || name.substr( name.size() - 5 ) != ".json" ) continue;
		std::ifstream in( dirPath + "/" + name, std::ios::binary );
		// The extra parentheses around the first iterator keep the line from being parsed as a
		// function declaration.
		std::string text( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );

		Tree tree;
		// Passed as a C string, so a file with a zero byte in it is judged by the part before that
		// byte.
		bool accepted = Json::Import( tree, text.c_str() );
		if ( accepted )
		{
			// Whatever was read can be written and read again.
			std::string out;
			// The result is not checked here, but an empty output would be refused by the import
			// that follows.
			Json::Export( tree, out, false );
			Tree again;
			EXPECT_TRUE( Json::Import( again, out.c_str() ) ) << name;
		}
		counted++;

		switch ( name[0] )
		{
			case 'y':
				// The first letter of the file name gives the expected answer: y is to be accepted
				// and n refused, each reversed for the names in the sets above.
				EXPECT_EQ( accepted, refusedByDesign.count( name ) == 0 ) << name;
				break;
			case 'n':
				EXPECT_EQ( accepted, acceptedByDesign.count( name ) > 0 ) << name;
				break;
			default:
				break; // either answer, as long as nothing breaks
		}
	}
	closedir( dir );
	// Guards against a folder with few or no test files, where the loop would pass having checked
	// next to nothing.
	EXPECT_GT( counted, 300 );
}
