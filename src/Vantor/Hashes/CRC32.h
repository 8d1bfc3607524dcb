#pragma once

#include "Vantor/Common.h"

// The standard reflected CRC-32 (polynomial 0xEDB88320, as zlib and PNG).

// The CRC of the block continued from seed (0 starts a new CRC, a previous
// result continues it), written through pOut.
VANTOR_EXPORT void crc32( const void* pData, int iLength, unsigned int iSeed, unsigned int* pOut );

// A running register: start from a seed, add blocks, end to get the CRC.
VANTOR_EXPORT unsigned int crc32_start( unsigned int iSeed );
VANTOR_EXPORT void crc32_add( unsigned int& iCrc, const void* pData, int iLength );
VANTOR_EXPORT void crc32_end( unsigned int& iCrc );
