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
				if ( iMaxSize != 0 && iMaxSize < iLength ) return false;

				// The stream is decoded once: when the room runs out the buffer
				// doubles (never past the limit on the unpacked size) and the
				// decoder goes on where it stopped; damaged data ends it at once.
				const uint64_t iStart = buffer.GetPos();
				uint64_t iLimit = iMaxSize != 0 && iMaxSize < (uint64_t) INT_MAX ? iMaxSize : (uint64_t) INT_MAX;
				// The first try uses the room already there, and at least the
				// input's length.
				uint64_t iRoom = buffer.GetSize() > iStart ? buffer.GetSize() - iStart : 0;
				if ( iRoom < iLength ) iRoom = iLength;
				if ( iRoom > iLimit ) iRoom = iLimit;

				int iInPos = 0;
				int iOutPos = 0;
				for ( ;; )
				{
					if ( iStart + iRoom > 0xFFFFFFFFull ) return false;
					if ( !buffer.EnsureCapacity( (unsigned int) ( iStart + iRoom ) ) ) return false;
					int iResult = fastlz_decompress_resume( pData, (int) iLength, buffer.GetBase( (unsigned int) iStart ),
															(int) iRoom, &iInPos, &iOutPos );
					if ( iResult == FASTLZ_OK ) break;
					if ( iResult != FASTLZ_ERROR_OUTPUT || iRoom >= iLimit ) return false;
					iRoom = iRoom * 2 < iLimit ? iRoom * 2 : iLimit;
				}

				const unsigned int iEnd = (unsigned int) ( iStart + (unsigned int) iOutPos );
				buffer.SetPos( iEnd );
				buffer.SetWritten( iEnd );
				return true;
			}
		}
	}
}
