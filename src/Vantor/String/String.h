#pragma once

#include "Vantor/Common.h"

#include <cstdarg>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vantor
{
	namespace String
	{
		typedef std::vector<std::string> List;

		// printf-style formatting into standard strings. Each formatter writes
		// into its own process-wide buffer of 4096 characters, so results are cut
		// to 4095 characters and one thread formats at a time.
		namespace Format
		{
			VANTOR_EXPORT std::string Print( const char* fmt, ... ) VANTOR_PRINTF( 1, 2 );
			VANTOR_EXPORT std::wstring Print( const wchar_t* fmt, ... );
			VANTOR_EXPORT std::string VarArgs( const char* fmt, va_list args ) VANTOR_PRINTF( 1, 0 );
			VANTOR_EXPORT std::wstring VarArgs( const wchar_t* fmt, va_list args );

			VANTOR_EXPORT std::string Int( int iValue );
			VANTOR_EXPORT std::string UInt64( uint64_t iValue );
			VANTOR_EXPORT std::string YesNo( bool bValue );
			VANTOR_EXPORT std::string BinaryToHex( const void* pData, unsigned int iLength );
			VANTOR_EXPORT std::string NiceFloat( float fValue );
			VANTOR_EXPORT std::string NiceDouble( double fValue );
			VANTOR_EXPORT std::string CommaSeperatedInt( int iValue );
			VANTOR_EXPORT std::string Memory( uint64_t iBytes );
			VANTOR_EXPORT std::string MemoryPerSecond( uint64_t iBytes );
		}

		std::string ToString( const int& iValue );
		std::string ToString( const unsigned int& iValue );
		std::string ToString( const float& fValue );
		std::string ToString( const uint64_t& iValue );

		// Tests
		bool StartsWith( const std::string& str, const std::string& strPrefix );
		bool EndsWith( const std::string& str, const std::string& strSuffix );
		bool Contains( const std::string& str, const std::string& strPart, bool bIgnoreCase = false );
		bool ContainsChar( const std::string& str, char c );
		bool ContainsOnly( const std::string& str, const std::string& strSet );
		bool ContainsAny( const std::string& str, const std::string& strSet );
		bool EqualsNoCase( const std::string& strA, const std::string& strB );
		bool MatchesWildcard( const std::string& strPattern, const std::string& str );
		bool IsNumber( const std::string& str );
		bool HasExtension( const std::string& strName, const std::string& strExt );
		bool IsAbsolutePath( const std::string& strPath );

		// Conversions
		int ToInt( const std::string& str );
		uint64_t ToUInt64( const std::string& str );
		float ToFloat( const std::string& str );
		double ToDouble( const std::string& str );
		bool ToBool( const std::string& str );
		bool ToFloats( const std::string& str, float* pOut, int iCount );
		void ToLower( std::string& str );
		void ToUpper( std::string& str );
		int CountChar( const std::string& str, char c );
		// Fatal (Output::Error) when the text and its terminator do not fit.
		void ToCharBuffer( const std::string& str, char* pBuffer, unsigned int iSize );

		// Editing, in place
		void ReplaceAll( std::string& str, const std::string& strSearch, const std::string& strReplace );
		void TrimLeft( std::string& str, const std::string& strSet = " \t\r\n" );
		void TrimRight( std::string& str, const std::string& strSet = " \t\r\n" );
		void Trim( std::string& str, const std::string& strSet = " \t\r\n" );
		void TextBefore( std::string& str, const std::string& strSeparator, bool bDropSeparator = true );
		void TextAfter( std::string& str, const std::string& strSeparator, bool bDropSeparator = true );
		void Split( const std::string& str, const std::string& strSeparator, List& outList );
		void SplitEvery( const std::string& str, int iPieceLength, List& outList );
		void SortList( List& list, bool bDescending = false );

		// A random text of letters and digits; the last flag has no effect.
		VANTOR_EXPORT std::string Random( int iLength, bool bLower = true, bool bUpper = true, bool bDigits = true, bool bUnused = false );

		// Encoders, in place
		void Base64Encode( std::string& str );
		// Stops at a bad character or length and keeps what was decoded so far.
		void Base64Decode( std::string& str );
		void UrlEncode( std::string& str );

		// Path texts; '/' and backslash are both separators.
		void FixSlashes( std::string& strPath );
		void ToBackslashes( std::string& strPath );
		void FileFromPath( std::string& strPath );
		void PathFromFilename( std::string& strPath );
		std::string FileExtension( const std::string& strName );
		void StripExtension( std::string& strName );
		std::string ParentFolder( const std::string& strPath );
		std::string FolderName( const std::string& strPath );
	}
}

// Base64 decoding errors; they never leave Vantor::String::Base64Decode.
namespace stlencoders
{
	class VANTOR_EXPORT decode_error : public std::runtime_error
	{
	public:
		decode_error();
		explicit decode_error( const std::string& what );
		virtual ~decode_error() noexcept;
	};

	class VANTOR_EXPORT invalid_character : public decode_error
	{
	public:
		invalid_character();
		virtual ~invalid_character() noexcept;
	};

	class VANTOR_EXPORT invalid_length : public decode_error
	{
	public:
		invalid_length();
		virtual ~invalid_length() noexcept;
	};
}

// Two upper-case hexadecimal digits of a byte, high half first.
VANTOR_EXPORT std::string CharToHex( char c );
// White space that base64 decoding skips (isspace of the global locale).
VANTOR_EXPORT bool SkipWhitespaceForBase64( char c );

// Wildcard match: '*' any run of bytes, '?' one byte, case-sensitive.
VANTOR_EXPORT int wildcmp( const char* pattern, const char* text );
VANTOR_EXPORT bool globber( const char* pattern, const char* text );
