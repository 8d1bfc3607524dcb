#include "Vantor/String/String.h"

#include <cctype>

namespace stlencoders
{
	decode_error::decode_error() : std::runtime_error( "base64 decode error" ) {}
	decode_error::decode_error( const std::string& what ) : std::runtime_error( what ) {}
	decode_error::~decode_error() noexcept {}

	invalid_character::invalid_character() : decode_error() {}
	invalid_character::~invalid_character() noexcept {}

	invalid_length::invalid_length() : decode_error() {}
	invalid_length::~invalid_length() noexcept {}
}

std::string CharToHex( char c )
{
	static const char s_Digits[] = "0123456789ABCDEF";
	unsigned char b = (unsigned char) c;
	char out[2] = { s_Digits[b >> 4], s_Digits[b & 0x0F] };
	return std::string( out, 2 );
}

bool SkipWhitespaceForBase64( char c )
{
	return isspace( (unsigned char) c ) != 0;
}

namespace
{
	const char s_Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

	// Byte -> 6-bit value, or 0xFF for bytes outside the alphabet.
	struct DecodeTable
	{
		unsigned char m_Value[256];
		DecodeTable()
		{
			for ( int i = 0; i < 256; i++ ) m_Value[i] = 0xFF;
			for ( int i = 0; i < 64; i++ ) m_Value[(unsigned char) s_Base64Alphabet[i]] = (unsigned char) i;
		}
	};
	const DecodeTable s_Decode;

	// Decodes into out; throws invalid_character / invalid_length where the
	// input goes wrong, with out holding the bytes decoded up to there.
	void DecodeBase64( const std::string& in, std::string& out )
	{
		const unsigned char* p = (const unsigned char*) in.data();
		const size_t n = in.length();
		const unsigned char* T = s_Decode.m_Value;

		// Decoded into a buffer of the largest possible size, cut to what was
		// produced when decoding ends, also by an error.
		out.resize( n / 4 * 3 + 3 );
		char* o = &out[0];
		struct Cut
		{
			std::string& m_Out;
			char*& m_pEnd;
			~Cut() { m_Out.resize( (size_t) ( m_pEnd - &m_Out[0] ) ); }
		} cut{ out, o };

		unsigned int iGroup[4];
		int iHave = 0;
		size_t i = 0;

		// The bytes that the characters of an unfinished group already give:
		// two characters one byte, three characters two.
		auto FinishPartialGroup = [&]() {
			if ( iHave >= 2 ) *o++ = (char) ( ( iGroup[0] << 2 ) | ( iGroup[1] >> 4 ) );
			if ( iHave == 3 ) *o++ = (char) ( ( ( iGroup[1] & 0x0F ) << 4 ) | ( iGroup[2] >> 2 ) );
		};

		while ( i < n )
		{
			// Whole groups of four alphabet characters go in one step.
			if ( iHave == 0 )
			{
				while ( i + 4 <= n )
				{
					unsigned int a = T[p[i]], b = T[p[i + 1]], c = T[p[i + 2]], d = T[p[i + 3]];
					if ( ( a | b | c | d ) & 0x80 ) break;
					unsigned int v = ( a << 18 ) | ( b << 12 ) | ( c << 6 ) | d;
					o[0] = (char) ( v >> 16 );
					o[1] = (char) ( v >> 8 );
					o[2] = (char) v;
					o += 3;
					i += 4;
				}
				if ( i >= n ) break;
			}

			unsigned char ch = p[i++];
			unsigned char v = T[ch];
			if ( v == 0xFF )
			{
				if ( SkipWhitespaceForBase64( (char) ch ) ) continue;
				if ( ch == '=' )
				{
					if ( iHave == 1 ) throw stlencoders::invalid_length();
					break;
				}
				// What was decoded before the bad character stays.
				FinishPartialGroup();
				throw stlencoders::invalid_character();
			}

			iGroup[iHave++] = v;
			if ( iHave == 4 )
			{
				*o++ = (char) ( ( iGroup[0] << 2 ) | ( iGroup[1] >> 4 ) );
				*o++ = (char) ( ( ( iGroup[1] & 0x0F ) << 4 ) | ( iGroup[2] >> 2 ) );
				*o++ = (char) ( ( ( iGroup[2] & 0x03 ) << 6 ) | iGroup[3] );
				iHave = 0;
			}
		}

		if ( iHave == 1 ) throw stlencoders::invalid_length();
		FinishPartialGroup();
	}
}

namespace Vantor
{
	namespace String
	{
		void Base64Encode( std::string& str )
		{
			const unsigned char* p = (const unsigned char*) str.data();
			size_t iLen = str.length();

			std::string out;
			out.resize( ( iLen + 2 ) / 3 * 4 );
			char* o = &out[0];

			size_t i = 0;
			for ( ; i + 3 <= iLen; i += 3 )
			{
				unsigned int v = ( (unsigned int) p[i] << 16 ) | ( (unsigned int) p[i + 1] << 8 ) | p[i + 2];
				*o++ = s_Base64Alphabet[( v >> 18 ) & 63];
				*o++ = s_Base64Alphabet[( v >> 12 ) & 63];
				*o++ = s_Base64Alphabet[( v >> 6 ) & 63];
				*o++ = s_Base64Alphabet[v & 63];
			}

			if ( iLen - i == 1 )
			{
				unsigned int v = (unsigned int) p[i] << 16;
				*o++ = s_Base64Alphabet[( v >> 18 ) & 63];
				*o++ = s_Base64Alphabet[( v >> 12 ) & 63];
				*o++ = '=';
				*o++ = '=';
			}
			else if ( iLen - i == 2 )
			{
				unsigned int v = ( (unsigned int) p[i] << 16 ) | ( (unsigned int) p[i + 1] << 8 );
				*o++ = s_Base64Alphabet[( v >> 18 ) & 63];
				*o++ = s_Base64Alphabet[( v >> 12 ) & 63];
				*o++ = s_Base64Alphabet[( v >> 6 ) & 63];
				*o++ = '=';
			}

			str.swap( out );
		}

		void Base64Decode( std::string& str )
		{
			std::string in;
			in.swap( str );

			try
			{
				DecodeBase64( in, str );
			}
			catch ( const stlencoders::decode_error& )
			{
				// The bytes decoded before the error stay as the result.
			}
		}

		void UrlEncode( std::string& str )
		{
			std::string out;
			out.reserve( str.length() );
			for ( char c : str )
			{
				unsigned char b = (unsigned char) c;
				if ( ( b >= 'A' && b <= 'Z' ) || ( b >= 'a' && b <= 'z' ) || ( b >= '0' && b <= '9' ) ||
					 b == '-' || b == '.' || b == '_' || b == '~' )
				{
					out += c;
				}
				else
				{
					out += '%';
					out += CharToHex( c );
				}
			}
			str.swap( out );
		}
	}
}
