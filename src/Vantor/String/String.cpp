/*
 * General tests, conversions and edits on std::string, all working byte by byte. Functions with a
 * non-const string reference change the caller's text, while tests that ignore case lower copies
 * or compare lowered characters. Larger operations build on smaller ones: ToFloats splits and then
 * converts each piece, and Trim runs both one-sided trims. Nothing is stored between calls here;
 * only Random and the overflow report in ToCharBuffer reach into other modules.
 */
#include "Vantor/String/String.h"

#include "Vantor/Math/Random.h"
#include "Vantor/Output/Output.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantor
{
	namespace String
	{
		//
		// Tests
		//

		bool StartsWith( const std::string& str, const std::string& strPrefix )
		{
			// compare clamps the range to the text's length, so a text shorter than the prefix
			// simply compares unequal. An empty prefix matches every text.
			return str.compare( 0, strPrefix.length(), strPrefix ) == 0 && str.length() >= strPrefix.length();
		}

		bool EndsWith( const std::string& str, const std::string& strSuffix )
		{
			// This test has to come first: the subtraction below is unsigned and would wrap for a
			// suffix longer than the text, making compare throw.
			if ( strSuffix.length() > str.length() ) return false;
			return str.compare( str.length() - strSuffix.length(), strSuffix.length(), strSuffix ) == 0;
		}

		bool Contains( const std::string& str, const std::string& strPart, bool bIgnoreCase )
		{
			if ( strPart.empty() ) return true;
			if ( !bIgnoreCase ) return str.find( strPart ) != std::string::npos;

			std::string a = str, b = strPart;
			ToLower( a );
			ToLower( b );
			return a.find( b ) != std::string::npos;
		}

		bool ContainsChar( const std::string& str, char c )
		{
			return str.find( c ) != std::string::npos;
		}

		bool ContainsOnly( const std::string& str, const std::string& strSet )
		{
			// An empty text passes, since it holds no character outside the set; ContainsAny is
			// false for it.
			return str.find_first_not_of( strSet ) == std::string::npos;
		}

		bool ContainsAny( const std::string& str, const std::string& strSet )
		{
			return str.find_first_of( strSet ) != std::string::npos;
		}

		bool EqualsNoCase( const std::string& strA, const std::string& strB )
		{
			if ( strA.length() != strB.length() ) return false;
			for ( size_t i = 0; i < strA.length(); i++ )
			{
				// The casts matter because tolower is undefined for negative values other than
				// EOF, which a plain char above 127 can be.
				if ( tolower( (unsigned char) strA[i] ) != tolower( (unsigned char) strB[i] ) )
					return false;
			}
			return true;
		}

		bool MatchesWildcard( const std::string& strPattern, const std::string& str )
		{
			return globber( strPattern.c_str(), str.c_str() );
		}

		bool IsNumber( const std::string& str )
		{
			if ( str.empty() ) return false;
			const char* pStart = str.c_str();
			char* pEnd = nullptr;
			strtod( pStart, &pEnd );
			// The number must reach the end of the text: "12a" and "12 " fail. strtod skips
			// leading white space and knows exponents, so " 12" and "1e5" pass.
			return pEnd != pStart && pEnd == pStart + str.length();
		}

		bool HasExtension( const std::string& strName, const std::string& strExt )
		{
			std::string a = strName, b = strExt;
			ToLower( a );
			ToLower( b );
			// A plain suffix test, so the dot is only required when strExt contains it.
			return EndsWith( a, b );
		}

		bool IsAbsolutePath( const std::string& strPath )
		{
			if ( strPath.length() < 2 ) return false;
			if ( strPath[1] != ':' ) return false;
			char c = strPath[0];
			return c != '.' && c != '/' && c != '\\';
		}

		//
		// Conversions
		//

		int ToInt( const std::string& str )
		{
			if ( str.empty() ) return 0;
			// Parsing stops at the first character that does not fit: "12px" gives 12 and "abc"
			// gives 0. strtol itself saturates at the limits of long, so even longer digit runs
			// reach the clamp below.
			long iValue = strtol( str.c_str(), nullptr, 10 );
			// Out-of-range texts give the nearest int rather than a wrapped value.
			if ( iValue > INT_MAX ) return INT_MAX;
			if ( iValue < INT_MIN ) return INT_MIN;
			return (int) iValue;
		}

		uint64_t ToUInt64( const std::string& str )
		{
			unsigned long iValue = 0;
			if ( sscanf( str.c_str(), "%lu", &iValue ) != 1 ) return 0;
			return (uint64_t) iValue;
		}

		float ToFloat( const std::string& str )
		{
			if ( str.empty() ) return 0.0f;
			return (float) strtod( str.c_str(), nullptr );
		}

		double ToDouble( const std::string& str )
		{
			if ( str.empty() ) return 0.0;
			return strtod( str.c_str(), nullptr );
		}

		bool ToBool( const std::string& str )
		{
			if ( str.empty() ) return false;
			// The first character alone decides: "Yes" is true, "no" and "0" are false, and a
			// character not listed, such as '1', counts as true.
			switch ( str[0] )
			{
				case 'T': case 't': case 'Y': case 'y': return true;
				case 'F': case 'f': case 'N': case 'n': case '0': return false;
				default: return true;
			}
		}

		bool ToFloats( const std::string& str, float* pOut, int iCount )
		{
			List pieces;
			Split( str, " ", pieces );
			// The count is checked before anything is written, so on failure pOut is untouched.
			// Two spaces in a row produce an empty piece that counts too: "1", two spaces and "2"
			// make three pieces. A piece that is no number becomes 0 and does not fail the call.
			if ( iCount < 0 || pieces.size() != (size_t) iCount ) return false;
			for ( int i = 0; i < iCount; i++ )
				pOut[i] = ToFloat( pieces[i] );
			return true;
		}

		void ToLower( std::string& str )
		{
			for ( char& c : str )
				c = (char) tolower( (unsigned char) c );
		}

		void ToUpper( std::string& str )
		{
			for ( char& c : str )
				c = (char) toupper( (unsigned char) c );
		}

		int CountChar( const std::string& str, char c )
		{
			return (int) std::count( str.begin(), str.end(), c );
		}

		void ToCharBuffer( const std::string& str, char* pBuffer, unsigned int iSize )
		{
			// The terminator counts, so a text of 7 characters needs iSize 8. The copy below
			// relies on Error not returning.
			if ( (uint64_t) str.length() + 1 > iSize )
				Vantor::Output::Error( "%s", "ToCharBuffer overflow!" );

			memcpy( pBuffer, str.c_str(), str.length() + 1 );
		}

		//
		// Editing
		//

		void ReplaceAll( std::string& str, const std::string& strSearch, const std::string& strReplace )
		{
			// An empty search text would be found again at the same position forever.
			if ( strSearch.empty() ) return;

			size_t iFound = str.find( strSearch );
			if ( iFound == std::string::npos ) return;

			// Built into a fresh string so that a long text with many hits costs
			// one pass; the search goes on behind each inserted replacement.
			std::string out;
			out.reserve( str.length() );
			size_t iFrom = 0;
			while ( iFound != std::string::npos )
			{
				out.append( str, iFrom, iFound - iFrom );
				out.append( strReplace );
				// Inserted text is not searched again: replacing "aa" by "a" in "aaaa" gives "aa",
				// not "a".
				iFrom = iFound + strSearch.length();
				iFound = str.find( strSearch, iFrom );
			}
			out.append( str, iFrom, std::string::npos );
			str.swap( out );
		}

		void TrimLeft( std::string& str, const std::string& strSet )
		{
			size_t i = str.find_first_not_of( strSet );
			if ( i == std::string::npos )
				str.clear();
			else
				str.erase( 0, i );
		}

		void TrimRight( std::string& str, const std::string& strSet )
		{
			size_t i = str.find_last_not_of( strSet );
			if ( i == std::string::npos )
				str.clear();
			else
				str.erase( i + 1 );
		}

		void Trim( std::string& str, const std::string& strSet )
		{
			TrimLeft( str, strSet );
			TrimRight( str, strSet );
		}

		void TextBefore( std::string& str, const std::string& strSeparator, bool bDropSeparator )
		{
			if ( strSeparator.empty() ) return;
			size_t i = str.find( strSeparator );
			if ( i == std::string::npos ) return;
			// The first occurrence counts: "a=b=c" with "=" becomes "a", or "a=" when the
			// separator is kept. Without a separator the text stays whole.
			str.erase( bDropSeparator ? i : i + strSeparator.length() );
		}

		void TextAfter( std::string& str, const std::string& strSeparator, bool bDropSeparator )
		{
			if ( strSeparator.empty() ) return;
			size_t i = str.find( strSeparator );
			if ( i == std::string::npos ) return;
			// Without dropping, the separator stays in front, as TextBefore keeps
			// it behind.
			str.erase( 0, bDropSeparator ? i + strSeparator.length() : i );
		}

		void Split( const std::string& str, const std::string& strSeparator, List& outList )
		{
			// An empty separator would never move iFrom forward, so the whole text becomes one
			// piece.
			if ( strSeparator.empty() )
			{
				outList.push_back( str );
				return;
			}

			size_t iFrom = 0;
			size_t iFound;
			while ( ( iFound = str.find( strSeparator, iFrom ) ) != std::string::npos )
			{
				outList.push_back( str.substr( iFrom, iFound - iFrom ) );
				iFrom = iFound + strSeparator.length();
			}
			// The rest is appended even when empty: "a,,b" gives "a", "" and "b", "a," gives "a"
			// and "", and an empty text gives one empty piece. Entries already in outList stay.
			outList.push_back( str.substr( iFrom ) );
		}

		void SplitEvery( const std::string& str, int iPieceLength, List& outList )
		{
			// A length below 1 would not advance the loop. The last piece may be shorter:
			// "abcdefg" by 3 gives "abc", "def" and "g".
			if ( iPieceLength < 1 ) return;
			for ( size_t i = 0; i < str.length(); i += (size_t) iPieceLength )
				outList.push_back( str.substr( i, (size_t) iPieceLength ) );
		}

		void SortList( List& list, bool bDescending )
		{
			// Both orders compare bytes, so "Z" sorts before "a" when ascending.
			if ( bDescending )
				std::sort( list.begin(), list.end(), std::greater<std::string>() );
			else
				std::sort( list.begin(), list.end() );
		}

		std::string Random( int iLength, bool bLower, bool bUpper, bool bDigits, bool /*bUnused*/ )
		{
			std::string str;
			if ( iLength < 1 ) return str;

			str.reserve( (size_t) iLength );
			for ( int i = 0; i < iLength; i++ )
			{
				// The enabled kinds are tried in turn, each with its own draw, and the next only
				// when the one before fails. If none succeeds a lower-case letter is added, even
				// with bLower false, so the result has exactly iLength characters.
				if ( bLower && Math::Random::Bool() )
					str += (char) Math::Random::Int( 'a', 'z' );
				else if ( bUpper && Math::Random::Bool() )
					str += (char) Math::Random::Int( 'A', 'Z' );
				else if ( bDigits && Math::Random::Bool() )
					str += (char) Math::Random::Int( '0', '9' );
				else
					str += (char) Math::Random::Int( 'a', 'z' );
			}
			return str;
		}
	}
}
