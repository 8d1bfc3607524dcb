/*
 * Pins down how the string helpers behave at their edges: formatting, text tests, conversions,
 * in-place editing, encoders, path texts and wildcards. Many tests walk a local table of cases and
 * compare the result with a literal, so a new edge case is usually one more row. The editing
 * functions change their argument, which is why the tests hand them a fresh copy and look at it
 * afterwards. Shared process state matters in a few places: the formatter's buffer is first filled
 * with long text so that leftovers would show, and the locale is saved and put back. Base64 is
 * also compared with the system's own base64 command through a temporary file.
 */
#include "Vantor/String/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "../support/RunCommand.h"

namespace S = Vantor::String;
namespace F = Vantor::String::Format;

//
// Formatting
//

TEST( Format, PrintIsCutAt4095 )
{
	// 5000 characters exceed the limit, so the result must be exactly the first 4095 and the rest
	// is dropped without an error.
	std::string big( 5000, 'x' );
	std::string out = F::Print( "%s", big.c_str() );
	EXPECT_EQ( out.size(), 4095u );
	EXPECT_EQ( out, big.substr( 0, 4095 ) );

	// The wide limit is also 4095 characters, counted in wchar_t and not in bytes.
	std::wstring wbig( 5000, L'y' );
	std::wstring wout = F::Print( L"%ls", wbig.c_str() );
	EXPECT_EQ( wout.size(), 4095u );
	EXPECT_EQ( wout, wbig.substr( 0, 4095 ) );

	EXPECT_EQ( F::Print( L"%d-%ls", 7, L"w" ), L"7-w" );
}

TEST( Format, InvalidSequencesBetweenNarrowAndWide )
{
	// A conversion that fails on an invalid sequence gives at most what was
	// formatted before it, never what an earlier call left in the buffer.
	const char* saved = setlocale( LC_CTYPE, nullptr );
	// The text is copied because a later setlocale call may overwrite or free what the returned
	// pointer refers to.
	std::string savedLocale = saved ? saved : "C";
	setlocale( LC_CTYPE, "C.UTF-8" );

	// Fills the wide buffer with 'y', so that any text left over from this call would be seen in
	// the failing conversion that follows.
	F::Print( L"%ls", std::wstring( 5000, L'y' ).c_str() );
	// The bytes c3 a9 are a valid two-byte sequence, but ff can never occur in UTF-8. At most 'a',
	// 'b' and the one converted character may come out, hence the limit of 3 below.
	std::wstring w = F::Print( L"ab%s", "\xc3\xa9\xff\xfe" );
	EXPECT_EQ( w.compare( 0, 2, L"ab" ), 0 );
	EXPECT_LE( w.size(), 3u );
	EXPECT_EQ( w.find( L'y' ), std::wstring::npos );
	EXPECT_EQ( F::Print( L"%s", "\xc3\xa9" ), L"\u00e9" ) << "a valid sequence converts";

	F::Print( "%s", std::string( 5000, 'x' ).c_str() );
	// d800 is a lone surrogate, which has no UTF-8 form, so nothing can follow the "ab".
	std::string n = F::Print( "ab%ls", L"\xd800" );
	EXPECT_LE( n.size(), 2u );
	EXPECT_EQ( n.find( 'x' ), std::string::npos );
	EXPECT_EQ( F::Print( "%ls", L"\u00e9" ), "\xc3\xa9" );

	// The locale belongs to the whole process, so tests that run later would inherit UTF-8 without
	// this.
	setlocale( LC_CTYPE, savedLocale.c_str() );
}

TEST( Format, ResultsAreCopies )
{
	// Each result owns its text: the shared buffer may be reused freely.
	std::string a = F::Print( "%s", "first" );
	// Reads the first result while the second is being formatted; if the first still pointed into
	// the shared buffer, its text would be overwritten here.
	std::string b = F::Print( "%s %s", a.c_str(), "second" );
	EXPECT_EQ( a, "first" );
	EXPECT_EQ( b, "first second" );
	// Text holding '%' passed as an argument stays literal.
	EXPECT_EQ( F::Print( "%s", "100%s" ), "100%s" );
}

TEST( Format, Numbers )
{
	struct Case
	{
		std::string got, expected;
	};
	// The nice forms round to four decimals and then drop trailing zeros and a bare point:
	// 1234.56789 becomes 1234.5679 and 2.0 becomes "2". A tiny negative rounds to zero but keeps
	// its sign, giving "-0". Commas are counted from the right without the sign, so -123 gets
	// none. INT_MIN is listed because its positive counterpart does not fit an int. Memory moves
	// to the next unit at exactly 1024, so 1023 is still in bytes and 1536 / 1024 gives 1.5 KB.
	const Case cases[] = {
		{ F::Int( -42 ), "-42" },
		{ F::Int( INT_MIN ), "-2147483648" },
		{ F::UInt64( 18446744073709551615ull ), "18446744073709551615" },
		{ F::YesNo( true ), "Yes" },
		{ F::YesNo( false ), "No" },
		{ F::NiceFloat( 1.5f ), "1.5" },
		{ F::NiceFloat( 2.0f ), "2" },
		{ F::NiceFloat( 0.0f ), "0" },
		{ F::NiceFloat( 0.00001f ), "0" },
		{ F::NiceFloat( -0.5f ), "-0.5" },
		{ F::NiceFloat( 100.0f ), "100" },
		{ F::NiceFloat( 10.25f ), "10.25" },
		{ F::NiceFloat( -0.00001f ), "-0" },
		{ F::NiceDouble( 1234.56789 ), "1234.5679" },
		{ F::CommaSeperatedInt( 0 ), "0" },
		{ F::CommaSeperatedInt( 123 ), "123" },
		{ F::CommaSeperatedInt( 1234 ), "1,234" },
		{ F::CommaSeperatedInt( 123456 ), "123,456" },
		{ F::CommaSeperatedInt( 1000000 ), "1,000,000" },
		{ F::CommaSeperatedInt( 1234567 ), "1,234,567" },
		{ F::CommaSeperatedInt( -123 ), "-123" },
		{ F::CommaSeperatedInt( -123456 ), "-123,456" },
		{ F::CommaSeperatedInt( INT_MIN ), "-2,147,483,648" },
		{ F::Memory( 0 ), "0 B" },
		{ F::Memory( 1023 ), "1023 B" },
		{ F::Memory( 1024 ), "1.0 KB" },
		{ F::Memory( 1536 ), "1.5 KB" },
		{ F::Memory( 1048576 ), "1.0 MB" },
		{ F::Memory( 1073741824 ), "1.0 GB" },
		{ F::Memory( 5ull * 1073741824ull ), "5.0 GB" },
		{ F::MemoryPerSecond( 2048 ), "2.0 KB/s" },
		{ S::ToString( -5 ), "-5" },
		{ S::ToString( 4000000000u ), "4000000000" },
		{ S::ToString( 1.5f ), "1.500000" },
		{ S::ToString( (uint64_t) 76561198000000000ull ), "76561198000000000" },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( c.got, c.expected );
}

TEST( Format, BinaryToHex )
{
	// 00 and 0f show that each byte takes two digits, with the leading zero kept.
	const unsigned char bytes[] = { 0x00, 0x0f, 0xa0, 0xff };
	EXPECT_EQ( F::BinaryToHex( bytes, 4 ), "000fa0ff" );
	EXPECT_EQ( F::BinaryToHex( bytes, 0 ), "" );
}

//
// Tests on texts
//

TEST( String, Tests )
{
	EXPECT_TRUE( S::StartsWith( "abc", "ab" ) );
	EXPECT_TRUE( S::StartsWith( "abc", "" ) );
	EXPECT_FALSE( S::StartsWith( "abc", "bc" ) );
	// A prefix longer than the text must give false without reading past the end.
	EXPECT_FALSE( S::StartsWith( "ab", "abc" ) );
	EXPECT_TRUE( S::EndsWith( "abc", "bc" ) );
	EXPECT_TRUE( S::EndsWith( "abc", "" ) );
	EXPECT_FALSE( S::EndsWith( "bc", "abc" ) );
	// "bc" does occur here, but not at the end.
	EXPECT_FALSE( S::EndsWith( "abcb", "bc" ) );
	EXPECT_TRUE( S::Contains( "Hello World", "o W" ) );
	EXPECT_FALSE( S::Contains( "Hello World", "o w" ) );
	// The third argument makes the search ignore case.
	EXPECT_TRUE( S::Contains( "Hello World", "o w", true ) );
	EXPECT_TRUE( S::Contains( "", "" ) );
	EXPECT_TRUE( S::ContainsChar( "abc", 'b' ) );
	EXPECT_FALSE( S::ContainsChar( "abc", 'd' ) );
	// An empty text has no character outside the set, so this is true, while ContainsAny below is
	// false because it has none inside the set either.
	EXPECT_TRUE( S::ContainsOnly( "", "abc" ) );
	EXPECT_TRUE( S::ContainsOnly( "cab", "abc" ) );
	EXPECT_FALSE( S::ContainsOnly( "cabd", "abc" ) );
	EXPECT_FALSE( S::ContainsAny( "", "abc" ) );
	EXPECT_TRUE( S::ContainsAny( "xyzb", "abc" ) );
	EXPECT_FALSE( S::ContainsAny( "xyz", "abc" ) );
	EXPECT_TRUE( S::EqualsNoCase( "HeLLo", "hello" ) );
	EXPECT_FALSE( S::EqualsNoCase( "hello", "hello!" ) );
	EXPECT_TRUE( S::HasExtension( "Map.BSP", ".bsp" ) );
	EXPECT_FALSE( S::HasExtension( "map.bsp", ".txt" ) );
	// Absolute means a drive letter followed by a colon. A leading slash does not count, and ".:"
	// fails because '.' is no letter.
	EXPECT_TRUE( S::IsAbsolutePath( "C:\\x" ) );
	EXPECT_FALSE( S::IsAbsolutePath( "/home" ) );
	EXPECT_FALSE( S::IsAbsolutePath( ".:" ) );
	EXPECT_FALSE( S::IsAbsolutePath( "C" ) );
	EXPECT_TRUE( S::MatchesWildcard( "*.txt", "a.txt" ) );
}

TEST( String, IsNumber )
{
	struct Case
	{
		const char* text;
		bool number;
	};
	// The rows follow strtod's grammar with the whole text having to be used up. Leading white
	// space is part of that grammar, trailing white space is not. For "1e" only the "1" would be
	// read, which leaves the 'e' and makes it no number.
	const Case cases[] = {
		{ "", false },	   { "12", true },	  { " 12", true },	 { "12 ", false },	{ "12a", false },
		{ "-1.5e3", true }, { "+4", true },	   { "0x1F", true },	 { "inf", true },	{ "nan", true },
		{ "-", false },	   { ".", false },	   { "1e", false },	 { "\t7", true },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( S::IsNumber( c.text ), c.number ) << '"' << c.text << '"';
}

//
// Conversions on their boundaries
//

TEST( String, ToInt )
{
	struct Case
	{
		const char* text;
		int value;
	};
	// Reading stops at the first character that does not fit, so "12abc" gives 12 and "abc" gives
	// 0. The twenty-digit rows exceed even 64 bits, so clamping must also hold when a wider
	// intermediate type overflows.
	const Case cases[] = {
		{ "", 0 },
		{ "42", 42 },
		{ "-42", -42 },
		{ "  +7", 7 },
		{ "12abc", 12 },
		{ "abc", 0 },
		{ "2147483647", INT_MAX },
		{ "-2147483648", INT_MIN },
		// Out of range: the nearest int, not a wrapped value.
		{ "2147483648", INT_MAX },
		{ "99999999999999999999", INT_MAX },
		{ "-99999999999999999999", INT_MIN },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( S::ToInt( c.text ), c.value ) << '"' << c.text << '"';
}

TEST( String, ToUInt64 )
{
	struct Case
	{
		const char* text;
		uint64_t value;
	};
	// The last row is the largest 64-bit value, which a conversion through a signed type could not
	// return.
	const Case cases[] = {
		{ "", 0 },
		{ "abc", 0 },
		{ "0", 0 },
		{ "76561198000000000", 76561198000000000ull },
		{ "  123", 123 },
		{ "123abc", 123 },
		{ "18446744073709551615", 18446744073709551615ull },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( S::ToUInt64( c.text ), c.value ) << '"' << c.text << '"';
}

TEST( String, ToFloatDoubleBool )
{
	EXPECT_EQ( S::ToFloat( "" ), 0.0f );
	EXPECT_EQ( S::ToFloat( "1.5" ), 1.5f );
	EXPECT_EQ( S::ToFloat( " -2.25xyz" ), -2.25f );
	EXPECT_EQ( S::ToDouble( "" ), 0.0 );
	EXPECT_EQ( S::ToDouble( "abc" ), 0.0 );
	EXPECT_EQ( S::ToDouble( "1e300" ), 1e300 );
	// 1e300 fits a double but lies far above the largest float, about 3.4e38, so it becomes
	// infinity.
	EXPECT_TRUE( std::isinf( S::ToFloat( "1e300" ) ) );

	struct Case
	{
		const char* text;
		bool value;
	};
	// The rows agree with a decision on the first character alone: n, f and 0 mean false, in
	// either case where a letter is shown. " 0" is true because the leading space is not skipped.
	const Case cases[] = {
		{ "", false },	 { "no", false }, { "No", false },	{ "0", false },	 { "false", false }, { "F", false },
		{ "x", true },	 { "1", true },	  { "yes", true },	{ "True", true }, { "t", true },	  { " 0", true },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( S::ToBool( c.text ), c.value ) << '"' << c.text << '"';
}

TEST( String, ToFloats )
{
	// The 9s are markers: a slot that was not written would still hold one.
	float out[3] = { 9, 9, 9 };
	EXPECT_TRUE( S::ToFloats( "1 2.5 -3", out, 3 ) );
	EXPECT_EQ( out[0], 1.0f );
	EXPECT_EQ( out[1], 2.5f );
	EXPECT_EQ( out[2], -3.0f );

	float keep[3] = { 9, 9, 9 };
	EXPECT_FALSE( S::ToFloats( "1 2", keep, 3 ) );
	// Two spaces in a row make four pieces, "1", "", "2" and "3", so the count does not match 3.
	EXPECT_FALSE( S::ToFloats( "1  2 3", keep, 3 ) ) << "empty pieces count";
	// A failed call leaves the output untouched, although the first piece could have been
	// converted.
	EXPECT_EQ( keep[0], 9.0f );
	// An empty text is one empty piece, not none. It therefore fails for a count of 0 and gives a
	// single 0 for a count of 1.
	EXPECT_FALSE( S::ToFloats( "", keep, 0 ) );
	EXPECT_TRUE( S::ToFloats( "", keep, 1 ) );
	EXPECT_EQ( keep[0], 0.0f );
}

TEST( String, CaseAndHighBytes )
{
	// Bytes of 0x80 and above are left as they are (and must not be undefined
	// behaviour under the sanitizer build).
	std::string s = "AbC\x80\xff\xc3\x84z";
	S::ToLower( s );
	EXPECT_EQ( s, "abc\x80\xff\xc3\x84z" );
	S::ToUpper( s );
	EXPECT_EQ( s, "ABC\x80\xff\xc3\x84Z" );
	// The literals are split because 'A' and 'a' are hex digits and would otherwise be read as
	// part of the escape.
	EXPECT_TRUE( S::EqualsNoCase( "\xff" "A", "\xff" "a" ) );
	EXPECT_FALSE( SkipWhitespaceForBase64( '\xa0' ) );
	EXPECT_EQ( S::CountChar( "a,b,,c", ',' ), 3 );
}

TEST( String, ToCharBuffer )
{
	// Five characters and the terminator fill the six bytes exactly, the longest text that fits.
	char buf[6];
	S::ToCharBuffer( "hello", buf, sizeof( buf ) );
	EXPECT_STREQ( buf, "hello" );
}

TEST( StringDeathTest, ToCharBufferOverflowEndsTheProcess )
{
	// One byte too few: the characters fit, but the terminator does not.
	char buf[5];
	auto child = [&] {
		// The report goes to standard output; the death test reads standard error.
		dup2( STDERR_FILENO, STDOUT_FILENO );
		S::ToCharBuffer( "hello", buf, sizeof( buf ) );
	};
	// The statement runs in a child process, so the exit ends only that child and the test program
	// goes on.
	EXPECT_EXIT( child(), testing::ExitedWithCode( EXIT_FAILURE ), "Error:\n\nToCharBuffer overflow!\n\n" );
}

//
// Editing
//

TEST( String, ReplaceAll )
{
	struct Case
	{
		std::string text, search, replace, expected;
	};
	// The search goes on behind the inserted text and never looks at it again. That is why "a" to
	// "aa" ends, giving six characters for three, and why "///" becomes "//": the first two
	// slashes turn into one and the third is left alone.
	const Case cases[] = {
		{ "aaa", "a", "aa", "aaaaaa" },
		{ "///", "//", "/", "//" },
		{ "a\\b\\c", "\\", "/", "a/b/c" },
		{ "hello", "x", "y", "hello" },
		{ "", "a", "b", "" },
		{ "abcabc", "abc", "", "" },
		{ "xabcx", "abc", "ABCD", "xABCDx" },
		{ "same", "", "zz", "same" }, // an empty search text changes nothing
	};
	for ( const Case& c : cases )
	{
		std::string s = c.text;
		S::ReplaceAll( s, c.search, c.replace );
		EXPECT_EQ( s, c.expected ) << c.text << " / " << c.search;
	}
}

TEST( String, Trim )
{
	struct Case
	{
		std::string text, set, left, right, both;
	};
	// The second column is a set of characters, not a text to match, so the order of space, tab
	// and newline in it does not matter. Only the ends are trimmed: the space in "x y" stays.
	const Case cases[] = {
		{ "//a/b//", "/", "a/b//", "//a/b", "a/b" },
		{ "////", "/", "", "", "" },
		{ "", "/", "", "", "" },
		{ " \tx y\n", " \t\n", "x y\n", " \tx y", "x y" },
		{ "abc", "", "abc", "abc", "abc" },
	};
	for ( const Case& c : cases )
	{
		std::string l = c.text, r = c.text, b = c.text;
		S::TrimLeft( l, c.set );
		S::TrimRight( r, c.set );
		S::Trim( b, c.set );
		EXPECT_EQ( l, c.left ) << c.text;
		EXPECT_EQ( r, c.right ) << c.text;
		EXPECT_EQ( b, c.both ) << c.text;
	}
}

TEST( String, TextBeforeAfter )
{
	// Both functions cut at the first separator. The flag says whether the separator itself goes
	// too: true gives "key", false gives "key=".
	std::string s = "key=value=x";
	S::TextBefore( s, "=", true );
	EXPECT_EQ( s, "key" );
	s = "key=value=x";
	S::TextBefore( s, "=", false );
	EXPECT_EQ( s, "key=" );
	s = "key=value=x";
	S::TextAfter( s, "=", true );
	EXPECT_EQ( s, "value=x" );
	s = "key::value";
	S::TextAfter( s, "::", false );
	EXPECT_EQ( s, "::value" );
	// Without the separator both calls leave the text as it was.
	s = "novalue";
	S::TextBefore( s, "=", true );
	S::TextAfter( s, "=", true );
	EXPECT_EQ( s, "novalue" );
}

TEST( String, Split )
{
	struct Case
	{
		std::string text, sep;
		S::List expected;
	};
	// Each separator adds a piece, even an empty one, so "," alone gives two and "a::b::" ends in
	// an empty one. An empty separator gives the whole text as one piece.
	const Case cases[] = {
		{ "a,,b", ",", { "a", "", "b" } },
		{ "", ",", { "" } },
		{ "abc", ",", { "abc" } },
		{ ",", ",", { "", "" } },
		{ "a::b::", "::", { "a", "b", "" } },
		{ "abc", "", { "abc" } },
	};
	for ( const Case& c : cases )
	{
		// The list starts with an entry to show that Split appends and does not clear.
		S::List list = { "kept" };
		S::Split( c.text, c.sep, list );
		S::List expected = { "kept" };
		expected.insert( expected.end(), c.expected.begin(), c.expected.end() );
		EXPECT_EQ( list, expected ) << c.text;
	}

	S::List pieces;
	S::SplitEvery( "abcdefg", 3, pieces );
	EXPECT_EQ( pieces, ( S::List{ "abc", "def", "g" } ) );
	pieces.clear();
	// Neither an empty text nor a piece length of 0 adds anything; with 0 the split could never
	// move forward.
	S::SplitEvery( "", 3, pieces );
	S::SplitEvery( "abc", 0, pieces );
	EXPECT_TRUE( pieces.empty() );

	S::List sorted = { "b", "A", "a", "c" };
	S::SortList( sorted );
	EXPECT_EQ( sorted, ( S::List{ "A", "a", "b", "c" } ) );
	// Descending is the exact reverse, with "a" before "A", so the two count as different texts
	// and not as equals.
	S::SortList( sorted, true );
	EXPECT_EQ( sorted, ( S::List{ "c", "b", "a", "A" } ) );
}

TEST( String, Random )
{
	EXPECT_EQ( S::Random( 0 ), "" );
	EXPECT_EQ( S::Random( -3 ), "" );

	// At this length each allowed class is practically certain to turn up, which the check after
	// the loop relies on.
	std::string s = S::Random( 2000, true, true, true );
	EXPECT_EQ( s.size(), 2000u );
	bool lower = false, upper = false, digit = false;
	for ( char c : s )
	{
		// The cast is needed because the character tests are undefined for negative values other
		// than EOF.
		ASSERT_TRUE( isalnum( (unsigned char) c ) ) << c;
		lower |= islower( (unsigned char) c ) != 0;
		upper |= isupper( (unsigned char) c ) != 0;
		digit |= isdigit( (unsigned char) c ) != 0;
	}
	EXPECT_TRUE( lower && upper && digit );

	// Nothing allowed: still lower-case letters.
	for ( char c : S::Random( 200, false, false, false ) )
		ASSERT_TRUE( islower( (unsigned char) c ) );
	// The last flag lets digits in. The check accepts them but does not demand one.
	for ( char c : S::Random( 200, false, false, true ) )
		ASSERT_TRUE( islower( (unsigned char) c ) || isdigit( (unsigned char) c ) );
}

//
// Encoders
//

TEST( Base64, KnownForms )
{
	struct Case
	{
		std::string plain, encoded;
	};
	// Three bytes become four characters of six bits each. "a" is 01100001, split into 011000 and
	// 01 padded to 010000, which are 'Y' and 'Q', and "==" fills the group. The last row needs an
	// explicit length because of its zero byte, and it reaches both '/' and '+'.
	const Case cases[] = {
		{ "", "" },		   { "a", "YQ==" },	 { "ab", "YWI=" },		  { "abc", "YWJj" },
		{ "abcd", "YWJjZA==" }, { std::string( "\0\xff\xfe", 3 ), "AP/+" },
	};
	for ( const Case& c : cases )
	{
		std::string s = c.plain;
		S::Base64Encode( s );
		EXPECT_EQ( s, c.encoded );
		S::Base64Decode( s );
		EXPECT_EQ( s, c.plain );
	}
}

TEST( Base64, DecodeErrorsKeepWhatWasDecoded )
{
	struct Case
	{
		std::string in, out;
	};
	// A byte is complete as soon as eight bits have arrived, which explains the partial results.
	// "YW" carries 011000 010110: the first eight bits are 'a' and the remaining four are dropped.
	// A third character makes 18 bits, enough for two bytes, while a single one has only six and
	// gives none.
	const Case cases[] = {
		{ "YWI", "ab" },				// no padding needed
		{ "YW Jj\n", "abc" },			// white space skipped
		{ "YWJj!YWJj", "abc" },			// stops at the bad character
		{ "YW!", "a" },					// two characters before it already give a byte
		{ "YWJ!", "ab" },				// three give two
		{ "YWJjY W!Jj", "abca" },		// also when white space stands inside the group
		{ "YWJjY!", "abc" },			// one character gives nothing
		{ "Y", "" },					// one character: a length error
		{ "YWJjY", "abc" },				// a trailing single character
		{ "YWJj=YWJj", "abc" },			// '=' first in a group ends decoding
		{ "YW=j", "a" },				// '=' third ends decoding
		{ "YWI=YWJj", "ab" },			// '=' fourth ends decoding
		{ "YWJjY=Jj", "abc" },			// '=' second is a length error
		{ "\xc3\xa9YWJj", "" },			// high bytes are bad characters
		{ "  \t\r\n", "" },
	};
	for ( const Case& c : cases )
	{
		std::string s = c.in;
		S::Base64Decode( s );
		EXPECT_EQ( s, c.out ) << '"' << c.in << '"';
	}
}

TEST( Base64, ErrorClasses )
{
	stlencoders::invalid_character ic;
	stlencoders::invalid_length il;
	EXPECT_STREQ( ic.what(), "base64 decode error" );
	EXPECT_STREQ( il.what(), "base64 decode error" );
	// Binding to the base references also checks the class chain at compile time: a handler for
	// decode_error or std::runtime_error catches the length error too.
	const stlencoders::decode_error& base = il;
	const std::runtime_error& rt = base;
	EXPECT_STREQ( rt.what(), "base64 decode error" );
}


TEST( Base64, MatchesTheBase64Command )
{
	// An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
	// characters.
	char path[] = "/tmp/vantor_b64_XXXXXX";
	int fd = mkstemp( path );
	ASSERT_GE( fd, 0 );
	close( fd );

	std::string big;
	// 131 is odd, so the low byte runs through all 256 values before it repeats. 3001 is 3 * 1000
	// + 1, so the long input also ends in a padded group.
	for ( int i = 0; i < 3001; i++ )
		big += (char) ( ( i * 131 ) & 0xFF );
	// Lengths 0 to 6 cover each remainder of a division by three, and so each amount of padding.
	const std::string inputs[] = { "", "f", "fo", "foo", "foob", "fooba", "foobar", std::string( "\0\0\0\0", 4 ), big };
	for ( const std::string& in : inputs )
	{
		// Opening with "wb" empties the file, so nothing of the previous input remains.
		FILE* f = fopen( path, "wb" );
		ASSERT_NE( f, nullptr );
		fwrite( in.data(), 1, in.size(), f );
		// Closing flushes the data, which must be on file before the command reads it.
		fclose( f );

		// -w0 turns off the command's line breaks, as Base64Encode writes none.
		std::string expected = RunCommand( std::string( "base64 -w0 " ) + path );
		std::string s = in;
		S::Base64Encode( s );
		EXPECT_EQ( s, expected ) << in.size();

		// And the command's wrapped output decodes back.
		std::string wrapped = RunCommand( std::string( "base64 " ) + path );
		S::Base64Decode( wrapped );
		EXPECT_EQ( wrapped, in ) << in.size();
	}
	unlink( path );
}

TEST( String, UrlEncodeAndHex )
{
	// A space becomes %20 and not '+', and the slash is encoded as well, so a whole path passed in
	// would lose its separators.
	std::string s = "a b/c";
	S::UrlEncode( s );
	EXPECT_EQ( s, "a%20b%2Fc" );
	s = "AZaz09-._~\x80\xff";
	S::UrlEncode( s );
	EXPECT_EQ( s, "AZaz09-._~%80%FF" );
	EXPECT_EQ( CharToHex( '\x0a' ), "0A" );
	// The byte must be taken as unsigned: a sign-extended ff would print more than two digits. The
	// digits are upper case here, unlike those of BinaryToHex.
	EXPECT_EQ( CharToHex( '\xff' ), "FF" );
	EXPECT_TRUE( SkipWhitespaceForBase64( ' ' ) );
	EXPECT_TRUE( SkipWhitespaceForBase64( '\n' ) );
	EXPECT_FALSE( SkipWhitespaceForBase64( 'A' ) );
}

//
// Path texts
//

TEST( String, Paths )
{
	// The path functions edit in place, so these wrappers take a copy and return it, which lets
	// each check stand on one line.
	auto fix = []( std::string s ) { S::FixSlashes( s ); return s; };
	auto back = []( std::string s ) { S::ToBackslashes( s ); return s; };
	auto file = []( std::string s ) { S::FileFromPath( s ); return s; };
	auto path = []( std::string s ) { S::PathFromFilename( s ); return s; };
	auto strip = []( std::string s ) { S::StripExtension( s ); return s; };

	// Backslashes turn into slashes, doubled ones shrink to one, and the slashes at both ends go.
	EXPECT_EQ( fix( "\\a\\\\b\\" ), "a/b" );
	// Doubled slashes are reduced in a single pass, so three leave two, as in the ReplaceAll
	// table.
	EXPECT_EQ( fix( "a///b" ), "a//b" );
	EXPECT_EQ( back( "a/b/c" ), "a\\b\\c" );
	EXPECT_EQ( file( "dir\\file.txt" ), "file.txt" );
	EXPECT_EQ( file( "a/b\\c/d.txt" ), "d.txt" );
	EXPECT_EQ( file( "plain" ), "plain" );
	EXPECT_EQ( path( "plain" ), "" );
	// The trailing separator stays, so a file name can be appended directly.
	EXPECT_EQ( path( "a/b/c.txt" ), "a/b/" );
	EXPECT_EQ( path( "a\\b.txt" ), "a\\" );
	EXPECT_EQ( S::FileExtension( "a.tar.gz" ), "gz" );
	EXPECT_EQ( S::FileExtension( "noext" ), "" );
	EXPECT_EQ( strip( "a.tar.gz" ), "a.tar" );
	EXPECT_EQ( strip( "noext" ), "noext" );
	// The trailing slash does not count as a level: the parent is that of "a/b/c".
	EXPECT_EQ( S::ParentFolder( "a/b/c/" ), "a/b" );
	EXPECT_EQ( S::ParentFolder( "a\\b" ), "a" );
	EXPECT_EQ( S::ParentFolder( "a" ), "" );
	EXPECT_EQ( S::FolderName( "a/b/c.txt" ), "b" );
	// The folder is named only when another separator stands before it, so a single leading folder
	// gives an empty text.
	EXPECT_EQ( S::FolderName( "b/c.txt" ), "" );
	EXPECT_EQ( S::FolderName( "c.txt" ), "" );
}

//
// Wildcards
//

TEST( Wildcard, Table )
{
	struct Case
	{
		const char* pattern;
		const char* text;
		int match;
	};
	// A pattern must cover the whole text, so "*.txt" fails on "a.txt.bak". "*a" on "banana" needs
	// backtracking: the first 'a' leaves "nana" over, so the star has to take more until the last
	// 'a' ends the text. In "*x*y" the stars take "a" and "bxc".
	const Case cases[] = {
		{ "*.txt", "a.txt", 1 },
		{ "*.txt", "a.txt.bak", 0 },
		{ "*.txt", ".txt", 1 },
		{ "a?c", "abc", 1 },
		{ "a?c", "ac", 0 },
		{ "*", "", 1 },
		{ "**", "", 1 },
		{ "", "a", 0 },
		{ "", "", 1 },
		{ "a*b*c", "aXbYbZc", 1 },
		{ "a*b*c", "aXbYbZ", 0 },
		{ "ABC", "abc", 0 },
		{ "*a", "banana", 1 },
		{ "*an*", "banana", 1 },
		{ "b*n?", "banana", 1 },
		{ "?", "", 0 },
		{ "a*", "a", 1 },
		{ "*.*", "noext", 0 },
		{ "*x*y", "axbxcy", 1 },
	};
	for ( const Case& c : cases )
	{
		// Both matchers must agree on each row. wildcmp returns an int, compared here with exactly
		// 1 or 0, while globber returns a truth value.
		EXPECT_EQ( wildcmp( c.pattern, c.text ), c.match ) << c.pattern << " ~ " << c.text;
		EXPECT_EQ( globber( c.pattern, c.text ), c.match == 1 ) << c.pattern << " ~ " << c.text;
	}
}
