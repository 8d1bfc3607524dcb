#include "Vantor/Hashes/CRC32.h"

#include <cstring>

namespace
{
	// s_Table[0] is the usual byte table of the polynomial; s_Table[k] advances
	// a byte through k further zero bytes, so eight bytes go in one step.
	struct CrcTables
	{
		uint32_t m_Table[8][256];
		CrcTables()
		{
			for ( uint32_t i = 0; i < 256; i++ )
			{
				uint32_t c = i;
				for ( int k = 0; k < 8; k++ )
					c = ( c & 1 ) ? ( c >> 1 ) ^ 0xEDB88320u : ( c >> 1 );
				m_Table[0][i] = c;
			}
			for ( uint32_t i = 0; i < 256; i++ )
			{
				for ( int t = 1; t < 8; t++ )
					m_Table[t][i] = ( m_Table[t - 1][i] >> 8 ) ^ m_Table[0][m_Table[t - 1][i] & 0xFF];
			}
		}
	};
	const CrcTables s_Crc;

	uint32_t CrcUpdate( uint32_t c, const unsigned char* p, size_t n )
	{
		const uint32_t( *T )[256] = s_Crc.m_Table;

		while ( n >= 8 )
		{
			uint32_t lo, hi;
			memcpy( &lo, p, 4 );
			memcpy( &hi, p + 4, 4 );
			lo ^= c;
			c = T[7][lo & 0xFF] ^ T[6][( lo >> 8 ) & 0xFF] ^ T[5][( lo >> 16 ) & 0xFF] ^ T[4][lo >> 24] ^
				T[3][hi & 0xFF] ^ T[2][( hi >> 8 ) & 0xFF] ^ T[1][( hi >> 16 ) & 0xFF] ^ T[0][hi >> 24];
			p += 8;
			n -= 8;
		}

		while ( n-- )
			c = T[0][( c ^ *p++ ) & 0xFF] ^ ( c >> 8 );

		return c;
	}
}

void crc32( const void* pData, int iLength, unsigned int iSeed, unsigned int* pOut )
{
	uint32_t c = ~iSeed;
	if ( iLength > 0 ) c = CrcUpdate( c, (const unsigned char*) pData, (size_t) iLength );
	*pOut = ~c;
}

unsigned int crc32_start( unsigned int iSeed )
{
	return ~iSeed;
}

void crc32_add( unsigned int& iCrc, const void* pData, int iLength )
{
	if ( iLength > 0 ) iCrc = CrcUpdate( iCrc, (const unsigned char*) pData, (size_t) iLength );
}

void crc32_end( unsigned int& iCrc )
{
	iCrc = ~iCrc;
}
