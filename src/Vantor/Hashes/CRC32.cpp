/*
 * Computes CRC-32 with sixteen lookup tables built once at load, taking 16 bytes at a time, then
 * 8, then single bytes. The one-shot and running functions share CrcUpdate, which works on the
 * inverted register; inversion happens only at the start and the end.
 */
#include "Vantor/Hashes/CRC32.h"

#include <cstring>

namespace
{
	// m_Table[0] is the usual byte table of the polynomial; m_Table[k] advances
	// a byte through k further zero bytes, so several bytes go in one step.
	struct CrcTables
	{
		uint32_t m_Table[16][256];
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
				// Each table extends the previous one by one zero byte, so table t-1 must be
				// filled for this i before table t.
				for ( int t = 1; t < 16; t++ )
					m_Table[t][i] = ( m_Table[t - 1][i] >> 8 ) ^ m_Table[0][m_Table[t - 1][i] & 0xFF];
			}
		}
	};
	const CrcTables s_Crc;

	uint32_t CrcUpdate( uint32_t c, const unsigned char* p, size_t n )
	{
		const uint32_t( *T )[256] = s_Crc.m_Table;


		// Two eight-byte steps per round; the result equals the byte-wise
		// table algorithm.
		while ( n >= 16 )
		{
			uint32_t w0, w1, w2, w3;
			memcpy( &w0, p, 4 );
			memcpy( &w1, p + 4, 4 );
			memcpy( &w2, p + 8, 4 );
			memcpy( &w3, p + 12, 4 );
			// The 32-bit register overlaps only the first four bytes, so it is mixed into the
			// first word alone. This relies on little-endian loads.
			w0 ^= c;
			// The first byte has 15 more after it in the block and so uses T[15]; the last has
			// none and uses T[0].
			c = T[15][w0 & 0xFF] ^ T[14][( w0 >> 8 ) & 0xFF] ^ T[13][( w0 >> 16 ) & 0xFF] ^ T[12][w0 >> 24] ^
				T[11][w1 & 0xFF] ^ T[10][( w1 >> 8 ) & 0xFF] ^ T[9][( w1 >> 16 ) & 0xFF] ^ T[8][w1 >> 24] ^
				T[7][w2 & 0xFF] ^ T[6][( w2 >> 8 ) & 0xFF] ^ T[5][( w2 >> 16 ) & 0xFF] ^ T[4][w2 >> 24] ^
				T[3][w3 & 0xFF] ^ T[2][( w3 >> 8 ) & 0xFF] ^ T[1][( w3 >> 16 ) & 0xFF] ^ T[0][w3 >> 24];
			p += 16;
			n -= 16;
		}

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
	// Inverting the seed undoes the final inversion of an earlier result, so hashing can continue;
	// seed 0 gives the usual start value 0xFFFFFFFF.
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
