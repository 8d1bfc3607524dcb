#pragma once

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Common.h"

#include <cstdint>
#include <string>

namespace Vantor
{
	namespace Compression
	{
		// Handle of a background extraction job. The owner polls Finished and,
		// once it is true, reads Success and frees the job with Destroy (never
		// before it reports finished).
		class VANTOR_EXPORT Job
		{
		public:
			virtual bool Finished() = 0;
			virtual void Destroy() = 0;
			virtual bool Success() = 0;
			// Fraction done, 0..1.
			virtual float GetProgress() = 0;

		protected:
			~Job() = default;
		};

		// Progress reports of a streaming extraction: fraction 0..1, the unpacked
		// total and the bytes done so far. The result is not used.
		class VANTOR_EXPORT ProgressCallback
		{
		public:
			virtual bool OnProgress( float fProgress, unsigned int iTotal, unsigned int iDone ) = 0;

		protected:
			~ProgressCallback() = default;
		};

		// LZMA inside the library's block format (little-endian):
		//   0  1  properties byte (lc + 9 lp + 45 pb), valid when at most 224
		//   1  4  dictionary size, valid when at least 4096
		//   5  4  unpacked size
		//   9  4  zero when written, ignored when read
		//  13     raw LZMA stream without end marker
		namespace LZMA
		{
			static const unsigned int HEADER_SIZE = 13;

			// Appends one block at the buffer's position.
			VANTOR_EXPORT bool Compress( const void* pData, unsigned int iLength, Vantor::Buffer& buffer, int iLevel,
										 int iDictionarySize );

			// The two validity rules of the header's first five bytes.
			VANTOR_EXPORT bool PropsAreValid( const void* pHeader );

			// Unpacks one block at the buffer's position. iMaxSize (0 for none)
			// bounds the unpacked size. The buffer grows with the data actually
			// decoded, never up front to the size the header declares.
			VANTOR_EXPORT bool Extract( const void* pData, unsigned int iLength, Vantor::Buffer& buffer,
										ProgressCallback* pProgress = nullptr, uint64_t iMaxSize = 0 );

			// Unpacks one block into a file, streaming. The file is left only after
			// a complete, successful extraction.
			VANTOR_EXPORT bool ExtractToFile( const void* pData, unsigned int iLength, const std::string& strFileName,
											  ProgressCallback* pProgress = nullptr );

			// Copies the data and unpacks it into the file on a detached thread.
			VANTOR_EXPORT Job* ExtractInThread( const void* pData, unsigned int iLength, const std::string& strFileName );
		}

		// FastLZ as a raw stream, compressed at level 2.
		namespace FastLZ
		{
			// A set pointer, at least 2 bytes, and a first byte below 64.
			VANTOR_EXPORT bool Is( const void* pData, unsigned int iLength );

			VANTOR_EXPORT bool Compress( const void* pData, unsigned int iLength, Vantor::Buffer& buffer );

			// iMaxSize (0 for none) bounds the unpacked size.
			VANTOR_EXPORT bool Extract( const void* pData, unsigned int iLength, Vantor::Buffer& buffer,
										uint64_t iMaxSize = 0 );

			// Copies the data and unpacks it into the file on a detached thread;
			// iSizeHint (0 for none) is the room reserved up front.
			VANTOR_EXPORT Job* ExtractInThread( const void* pData, unsigned int iLength, unsigned int iSizeHint,
												const std::string& strFileName );
		}
	}
}
