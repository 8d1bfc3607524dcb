#include "Vantor/Compression/Compression.h"

#include <LzmaLib.h>

#include <cstdio>
#include <cstring>

namespace Vantor
{
	namespace Compression
	{
		namespace LZMA
		{
			// Streaming to a file goes in steps of this many bytes, with a
			// progress report after each.
			static const size_t FILE_STEP = 262144;

			// Extraction into a buffer first reserves no more than this (or the
			// declared size when smaller), then doubles as the data arrives.
			static const uint64_t FIRST_RESERVATION = 1 << 20;

			static uint32_t ReadLE32( const unsigned char* p )
			{
				return (uint32_t) p[0] | ( (uint32_t) p[1] << 8 ) | ( (uint32_t) p[2] << 16 ) | ( (uint32_t) p[3] << 24 );
			}

			static void WriteLE32( unsigned char* p, uint32_t v )
			{
				p[0] = (unsigned char) v;
				p[1] = (unsigned char) ( v >> 8 );
				p[2] = (unsigned char) ( v >> 16 );
				p[3] = (unsigned char) ( v >> 24 );
			}

			bool PropsAreValid( const void* pHeader )
			{
				const unsigned char* p = static_cast<const unsigned char*>( pHeader );
				return p[0] <= 224 && ReadLE32( p + 1 ) >= 4096;
			}

			bool Compress( const void* pData, unsigned int iLength, Vantor::Buffer& buffer, int iLevel, int iDictionarySize )
			{
				if ( !pData && iLength > 0 ) return false;

				uint64_t iRoom = (uint64_t) iLength + iLength / 3 + 128;
				uint64_t iNeed = (uint64_t) buffer.GetPos() + HEADER_SIZE + iRoom;
				if ( iNeed > 0xFFFFFFFFull ) return false;
				if ( !buffer.EnsureCapacity( (unsigned int) iNeed ) ) return false;

				unsigned char* pOut = static_cast<unsigned char*>( buffer.GetCurrent() );
				size_t iStreamSize = (size_t) iRoom;
				size_t iPropsSize = LZMALIB_PROPS_SIZE;
				static const unsigned char s_Empty = 0;
				int iResult = LzmaCompress( pOut + HEADER_SIZE, &iStreamSize,
											pData ? static_cast<const unsigned char*>( pData ) : &s_Empty, iLength, pOut,
											&iPropsSize, iLevel, (unsigned) iDictionarySize, 3, 0, 2, 32, 2 );
				if ( iResult != LZMALIB_OK || iPropsSize != LZMALIB_PROPS_SIZE ) return false;

				WriteLE32( pOut + 5, iLength );
				WriteLE32( pOut + 9, 0 );

				unsigned int iEnd = buffer.GetPos() + HEADER_SIZE + (unsigned int) iStreamSize;
				buffer.SetPos( iEnd );
				buffer.SetWritten( iEnd );
				return true;
			}

			bool Extract( const void* pData, unsigned int iLength, Vantor::Buffer& buffer, ProgressCallback*, uint64_t iMaxSize )
			{
				if ( !pData || iLength < HEADER_SIZE + 1 || !PropsAreValid( pData ) ) return false;

				const unsigned char* pBlock = static_cast<const unsigned char*>( pData );
				const uint64_t iUnpacked = ReadLE32( pBlock + 5 );
				if ( iMaxSize != 0 && iUnpacked > iMaxSize ) return false;

				const uint64_t iStart = buffer.GetPos();
				if ( iStart + iUnpacked > 0xFFFFFFFFull ) return false;
				// The range coder's first byte is always zero: other data is
				// refused before the decoder and its tables are made.
				if ( iUnpacked > 0 && pBlock[HEADER_SIZE] != 0 ) return false;

				int iResult;
				LzmaLibDecoder* pDecoder = LzmaLibDecoder_Create( pBlock, &iResult );
				if ( !pDecoder ) return false;

				const unsigned char* pIn = pBlock + HEADER_SIZE;
				size_t iInLeft = iLength - HEADER_SIZE;
				size_t iDone = 0;
				uint64_t iRoom = iUnpacked < FIRST_RESERVATION ? iUnpacked : FIRST_RESERVATION;
				bool bOk = false;

				for ( ;; )
				{
					if ( !buffer.EnsureCapacity( (unsigned int) ( iStart + iRoom ) ) ) break;

					// The base can move as the buffer grows; the decoder is handed it anew.
					unsigned char* pOut = static_cast<unsigned char*>( buffer.GetBase( (unsigned int) iStart ) );
					size_t iConsumed = iInLeft;
					int iStatus;
					iResult = LzmaLibDecoder_DecodeInPlace( pDecoder, pOut, &iDone, (size_t) iRoom, pIn, &iConsumed, &iStatus );
					pIn += iConsumed;
					iInLeft -= iConsumed;

					if ( iResult != LZMALIB_OK ) break;
					// Input that ends too early (also before the stream's first bytes).
					if ( iStatus == LZMALIB_STATUS_NEEDS_MORE_INPUT ) break;
					if ( iDone == iUnpacked )
					{
						bOk = true;
						break;
					}
					// A stream that ends before the declared size.
					if ( iStatus == LZMALIB_STATUS_FINISHED_WITH_MARK || iDone < iRoom ) break;

					iRoom = iRoom * 2 < iUnpacked ? iRoom * 2 : iUnpacked;
				}
				LzmaLibDecoder_Destroy( pDecoder );
				if ( !bOk ) return false;

				unsigned int iEnd = (unsigned int) ( iStart + iUnpacked );
				buffer.SetPos( iEnd );
				buffer.SetWritten( iEnd );
				return true;
			}

			bool ExtractToFile( const void* pData, unsigned int iLength, const std::string& strFileName, ProgressCallback* pProgress )
			{
				if ( !pData || iLength < HEADER_SIZE + 1 || !PropsAreValid( pData ) ) return false;

				const unsigned char* pBlock = static_cast<const unsigned char*>( pData );
				const uint32_t iUnpacked = ReadLE32( pBlock + 5 );

				int iResult;
				LzmaLibDecoder* pDecoder = LzmaLibDecoder_CreateWindowed( pBlock, iUnpacked, &iResult );
				if ( !pDecoder ) return false;

				FILE* pFile = fopen( strFileName.c_str(), "wb" );
				if ( !pFile )
				{
					LzmaLibDecoder_Destroy( pDecoder );
					return false;
				}

				const unsigned char* pIn = pBlock + HEADER_SIZE;
				size_t iInLeft = iLength - HEADER_SIZE;
				uint32_t iDone = 0;
				bool bOk = false;

				for ( ;; )
				{
					size_t iStep = iUnpacked - iDone < FILE_STEP ? iUnpacked - iDone : FILE_STEP;
					size_t iConsumed = iInLeft;
					const unsigned char* pOut;
					size_t iProduced;
					int iStatus;
					iResult = LzmaLibDecoder_DecodeWindow( pDecoder, pIn, &iConsumed, iStep, &pOut, &iProduced, &iStatus );
					pIn += iConsumed;
					iInLeft -= iConsumed;

					if ( iProduced > 0 && fwrite( pOut, 1, iProduced, pFile ) != iProduced ) break;
					iDone += (uint32_t) iProduced;

					if ( iResult != LZMALIB_OK ) break;
					if ( iStatus == LZMALIB_STATUS_NEEDS_MORE_INPUT ) break;
					if ( iDone == iUnpacked )
					{
						bOk = true;
						break;
					}
					if ( iStatus == LZMALIB_STATUS_FINISHED_WITH_MARK ) break;
					if ( iProduced == 0 && iConsumed == 0 ) break;

					if ( pProgress ) pProgress->OnProgress( (float) ( (double) iDone / iUnpacked ), iUnpacked, iDone );
				}

				if ( pProgress ) pProgress->OnProgress( 1.0f, iUnpacked, iUnpacked );

				LzmaLibDecoder_Destroy( pDecoder );
				// Data still held by the C library is written out here; a failure
				// now is as much a failure as a short write.
				if ( fclose( pFile ) != 0 ) bOk = false;
				if ( !bOk ) remove( strFileName.c_str() );
				return bOk;
			}
		}
	}
}
