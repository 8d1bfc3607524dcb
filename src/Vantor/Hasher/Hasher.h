#pragma once

#include "Vantor/Common.h"

#include <string>

namespace Vantor
{
	namespace Hasher
	{
		namespace CRC32
		{
			// The CRC-32 of a block, continued from seed (0 starts a new CRC).
			VANTOR_EXPORT unsigned int Easy( const void* pData, unsigned int iLength, unsigned int iSeed = 0 );
			VANTOR_EXPORT unsigned int Easy( const std::string& str, unsigned int iSeed = 0 );

			// A running CRC: Start, Add blocks, End.
			VANTOR_EXPORT unsigned int Start( unsigned int iSeed = 0 );
			VANTOR_EXPORT void Add( unsigned int& iCrc, const void* pData, unsigned int iLength );
			VANTOR_EXPORT unsigned int End( unsigned int& iCrc );
		}

		namespace MD5
		{
			// The digest as 32 lower-case hexadecimal characters.
			VANTOR_EXPORT std::string Easy( const void* pData, unsigned int iLength );
			VANTOR_EXPORT std::string Easy( const std::string& str );
		}
	}
}
