/*
 * Offers the CRC-32 and MD5 cores to the rest of the library with unsigned lengths and string
 * overloads. A CRC runs through Start, Add and End, and Easy does all three for one block; MD5 is
 * one-shot only and returns its digest as hexadecimal text.
 */
#include "Vantor/Hasher/Hasher.h"

#include "Vantor/Hashes/CRC32.h"
#include "Vantor/Hashes/MD5.h"
#include "Vantor/String/String.h"

#include <climits>

namespace Vantor
{
	namespace Hasher
	{
		namespace CRC32
		{
			unsigned int Easy( const void* pData, unsigned int iLength, unsigned int iSeed )
			{
				unsigned int iCrc = crc32_start( iSeed );
				Add( iCrc, pData, iLength );
				return End( iCrc );
			}

			unsigned int Easy( const std::string& str, unsigned int iSeed )
			{
				return Easy( str.data(), (unsigned int) str.length(), iSeed );
			}

			unsigned int Start( unsigned int iSeed )
			{
				return crc32_start( iSeed );
			}

			void Add( unsigned int& iCrc, const void* pData, unsigned int iLength )
			{
				// The core takes signed lengths; longer blocks go in pieces.
				const unsigned char* p = (const unsigned char*) pData;
				while ( iLength > 0 )
				{
					// A block of 3,000,000,000 bytes goes as 2,147,483,647 and then 852,516,353.
					// The running register carries over, so the split does not change the result.
					unsigned int iPiece = iLength > (unsigned int) INT_MAX ? (unsigned int) INT_MAX : iLength;
					crc32_add( iCrc, p, (int) iPiece );
					p += iPiece;
					iLength -= iPiece;
				}
			}

			unsigned int End( unsigned int& iCrc )
			{
				// The caller's register itself becomes the finished CRC. To add more data
				// afterwards, pass that value to Start as the seed.
				crc32_end( iCrc );
				return iCrc;
			}
		}

		namespace MD5
		{
			std::string Easy( const void* pData, unsigned int iLength )
			{
				md5_context ctx;
				md5_starts( &ctx );
				const unsigned char* p = (const unsigned char*) pData;
				while ( iLength > 0 )
				{
					// Same split as in CRC32::Add, because md5_update ignores lengths that are
					// negative as an int.
					unsigned int iPiece = iLength > (unsigned int) INT_MAX ? (unsigned int) INT_MAX : iLength;
					md5_update( &ctx, p, (int) iPiece );
					p += iPiece;
					iLength -= iPiece;
				}
				unsigned char digest[16];
				md5_finish( &ctx, digest );
				return String::Format::BinaryToHex( digest, 16 );
			}

			std::string Easy( const std::string& str )
			{
				return Easy( str.data(), (unsigned int) str.length() );
			}
		}
	}
}
