/*
 * Turns numbers, byte counts and printf-style arguments into strings. Print and VarArgs both end
 * in a FormatInto overload, which writes into a static buffer and hands back a copy, so a result
 * stays valid when the buffer is used again. Helpers such as Int, NiceDouble and Memory go through
 * Print and thus overwrite the same s_PrintBuffer. The ToString overloads at the end take that
 * route too.
 */
#include "Vantor/String/String.h"

#include <cstdio>
#include <cwchar>

namespace Vantor
{
	namespace String
	{
		namespace Format
		{
			static const int FORMAT_BUFFER_SIZE = 4096;

			// One process-wide buffer per formatter.
			static char s_PrintBuffer[FORMAT_BUFFER_SIZE];
			static char s_VarArgsBuffer[FORMAT_BUFFER_SIZE];
			static wchar_t s_PrintBufferW[FORMAT_BUFFER_SIZE];
			static wchar_t s_VarArgsBufferW[FORMAT_BUFFER_SIZE];

			static std::string FormatInto( char* pBuffer, const char* fmt, va_list args )
			{
				// vsnprintf returns the length the whole text would have had, not what it stored.
				// A text of 5000 characters reports 5000 and is cut to the 4095 that are in the
				// buffer; without the cut the string would read past its end.
				int iLen = vsnprintf( pBuffer, FORMAT_BUFFER_SIZE, fmt, args );
				if ( iLen < 0 ) return std::string();
				if ( iLen >= FORMAT_BUFFER_SIZE ) iLen = FORMAT_BUFFER_SIZE - 1;
				return std::string( pBuffer, (size_t) iLen );
			}

			static std::wstring FormatInto( wchar_t* pBuffer, const wchar_t* fmt, va_list args )
			{
				// vswprintf reports truncation as -1 and leaves the ending open, so
				// the buffer is terminated at its last character explicitly.
				pBuffer[0] = 0;
				vswprintf( pBuffer, FORMAT_BUFFER_SIZE, fmt, args );
				pBuffer[FORMAT_BUFFER_SIZE - 1] = 0;
				return std::wstring( pBuffer );
			}

			std::string Print( const char* fmt, ... )
			{
				va_list args;
				va_start( args, fmt );
				std::string str = FormatInto( s_PrintBuffer, fmt, args );
				va_end( args );
				return str;
			}

			std::wstring Print( const wchar_t* fmt, ... )
			{
				va_list args;
				va_start( args, fmt );
				std::wstring str = FormatInto( s_PrintBufferW, fmt, args );
				va_end( args );
				return str;
			}

			// The caller starts and ends args. Their value is indeterminate afterwards, so using
			// them twice takes a va_copy.
			std::string VarArgs( const char* fmt, va_list args )
			{
				return FormatInto( s_VarArgsBuffer, fmt, args );
			}

			std::wstring VarArgs( const wchar_t* fmt, va_list args )
			{
				return FormatInto( s_VarArgsBufferW, fmt, args );
			}

			std::string Int( int iValue )
			{
				return Print( "%i", iValue );
			}

			std::string UInt64( uint64_t iValue )
			{
				return Print( "%lu", (unsigned long) iValue );
			}

			std::string YesNo( bool bValue )
			{
				return bValue ? "Yes" : "No";
			}

			// Bytes keep their memory order, high half first: 0x0A 0xFF gives "0aff". With length
			// zero pData is not read.
			std::string BinaryToHex( const void* pData, unsigned int iLength )
			{
				static const char s_Digits[] = "0123456789abcdef";
				const unsigned char* p = (const unsigned char*) pData;

				std::string str;
				str.resize( (size_t) iLength * 2 );
				for ( unsigned int i = 0; i < iLength; i++ )
				{
					str[i * 2] = s_Digits[p[i] >> 4];
					str[i * 2 + 1] = s_Digits[p[i] & 0x0F];
				}
				return str;
			}

			std::string NiceDouble( double fValue )
			{
				std::string str = Print( "%.04f", fValue );

				// Zeros go first and stop at the point, so whole-number digits survive: 100
				// becomes "100.0000", "100." and then "100", while 2.5 ends as "2.5".
				size_t iEnd = str.find_last_not_of( '0' );
				str.erase( iEnd == std::string::npos ? 0 : iEnd + 1 );
				iEnd = str.find_last_not_of( '.' );
				str.erase( iEnd == std::string::npos ? 0 : iEnd + 1 );
				return str;
			}

			std::string NiceFloat( float fValue )
			{
				return NiceDouble( (double) fValue );
			}

			std::string CommaSeperatedInt( int iValue )
			{
				std::string str = Print( "%i", iValue );

				// Digits are grouped by three from the right; a minus sign stays in
				// front of the first group.
				size_t iDigitsStart = ( iValue < 0 ) ? 1 : 0;
				size_t iDigits = str.length() - iDigitsStart;
				// Working from the right keeps the positions further left valid. For -1234567 the
				// commas go in at index 5 and then 2, giving "-1,234,567".
				for ( size_t iGroupEnd = iDigits; iGroupEnd > 3; iGroupEnd -= 3 )
					str.insert( iDigitsStart + iGroupEnd - 3, 1, ',' );

				return str;
			}

			std::string Memory( uint64_t iBytes )
			{
				float fBytes = (float) iBytes;

				float fGB = fBytes / ( 1024.0f * 1024.0f * 1024.0f );
				// Units are tried from the largest down and the first that reaches 1 wins: 1536
				// bytes fail GB and MB and print as "1.5 KB".
				if ( fGB >= 1.0f ) return Print( "%.1f GB", (double) fGB );

				float fMB = fBytes / ( 1024.0f * 1024.0f );
				if ( fMB >= 1.0f ) return Print( "%.1f MB", (double) fMB );

				float fKB = fBytes / 1024.0f;
				if ( fKB >= 1.0f ) return Print( "%.1f KB", (double) fKB );

				return Print( "%llu B", (unsigned long long) iBytes );
			}

			std::string MemoryPerSecond( uint64_t iBytes )
			{
				return Memory( iBytes ) + "/s";
			}
		}

		std::string ToString( const int& iValue )
		{
			return Format::Print( "%i", iValue );
		}

		std::string ToString( const unsigned int& iValue )
		{
			return Format::Print( "%u", iValue );
		}

		std::string ToString( const float& fValue )
		{
			return Format::Print( "%f", (double) fValue );
		}

		std::string ToString( const uint64_t& iValue )
		{
			return Format::Print( "%llu", (unsigned long long) iValue );
		}
	}
}
