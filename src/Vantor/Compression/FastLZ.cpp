#include "Vantor/Compression/Compression.h"

#include <fastlz.h>

#include <climits>

namespace Vantor
{
	namespace Compression
	{
		namespace FastLZ
		{
			// The codec's own minimum output room.
			static const uint64_t MIN_ROOM = 66;

			bool Is( const void* pData, unsigned int iLength )
			{
				return pData && iLength >= 2 && static_cast<const unsigned char*>( pData )[0] < 64;
			}

			bool Compress( const void* pData, unsigned int iLength, Vantor::Buffer& buffer )
			{
				if ( !pData || iLength == 0 || iLength > INT_MAX ) return false;

				uint64_t iRoom = (uint64_t) ( iLength * 1.5 );
				if ( iRoom < MIN_ROOM ) iRoom = MIN_ROOM;
				if ( iRoom > INT_MAX ) iRoom = INT_MAX;
				uint64_t iNeed = (uint64_t) buffer.GetPos() + iRoom;
				if ( iNeed > 0xFFFFFFFFull ) return false;
				if ( !buffer.EnsureCapacity( (unsigned int) iNeed ) ) return false;

				int iPacked = fastlz_compress_level_bounded( 2, pData, (int) iLength, buffer.GetCurrent(), (int) iRoom );
				if ( iPacked <= 0 ) return false;

				unsigned int iEnd = buffer.GetPos() + (unsigned int) iPacked;
				buffer.SetPos( iEnd );
				buffer.SetWritten( iEnd );
				return true;
			}

			bool Extract( const void* pData, unsigned int iLength, Vantor::Buffer& buffer, uint64_t iMaxSize )
			{
				if ( !pData || iLength == 0 || iLength > INT_MAX ) return false;

				// One pass over the stream gives the exact size, so the room is
				// taken once and the data decoded once; damaged data and data
				// beyond the limit are refused before any room is taken.
				size_t iSize = 0;
				if ( fastlz_decompressed_size( pData, (int) iLength, &iSize ) != FASTLZ_OK ) return false;
				if ( iMaxSize != 0 && iSize > iMaxSize ) return false;

				const uint64_t iStart = buffer.GetPos();
				const uint64_t iEnd = iStart + iSize;
				if ( iEnd > 0xFFFFFFFFull ) return false;
				if ( !buffer.EnsureCapacity( (unsigned int) iEnd ) ) return false;

				int iProduced = 0;
				if ( fastlz_decompress_checked( pData, (int) iLength, buffer.GetBase( (unsigned int) iStart ), (int) iSize,
												&iProduced ) != FASTLZ_OK ||
					 (size_t) iProduced != iSize )
					return false;
				buffer.SetPos( (unsigned int) iEnd );
				buffer.SetWritten( (unsigned int) iEnd );
				return true;
			}
		}
	}
}
