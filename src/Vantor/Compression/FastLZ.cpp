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
			static const int MAX_TRIES = 128;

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
				if ( !buffer.EnsureCapacity( iLength ) ) return false;

				const uint64_t iStart = buffer.GetPos();
				for ( int iTry = 0; iTry < MAX_TRIES; iTry++ )
				{
					const uint64_t iCapacity = buffer.GetSize();
					uint64_t iFree = iCapacity > iStart ? iCapacity - iStart : 0;
					// The room offered never goes past the limit, also when the
					// buffer already has more.
					if ( iMaxSize != 0 && iFree > iMaxSize ) iFree = iMaxSize;
					if ( iFree > INT_MAX ) iFree = INT_MAX;

					int iProduced = 0;
					int iResult = fastlz_decompress_checked( pData, (int) iLength, iFree ? buffer.GetBase( (unsigned int) iStart ) : nullptr,
															 (int) iFree, &iProduced );
					if ( iResult == FASTLZ_OK )
					{
						unsigned int iEnd = (unsigned int) ( iStart + (unsigned int) iProduced );
						buffer.SetPos( iEnd );
						buffer.SetWritten( iEnd );
						return true;
					}
					// Damaged data cannot be mended by more room.
					if ( iResult != FASTLZ_ERROR_OUTPUT ) return false;

					// Grow by a fifth (at least one byte), never past the limit on
					// the unpacked size: the last step stops exactly at it.
					uint64_t iGrown = (uint64_t) ( iCapacity * 1.2 );
					if ( iGrown <= iCapacity ) iGrown = iCapacity + 1;
					if ( iMaxSize != 0 && iGrown > iStart + iMaxSize )
					{
						if ( iFree >= iMaxSize ) return false;
						iGrown = iStart + iMaxSize;
					}
					if ( iGrown > 0xFFFFFFFFull ) return false;
					if ( !buffer.EnsureCapacity( (unsigned int) iGrown ) ) return false;
				}
				return false;
			}
		}
	}
}
