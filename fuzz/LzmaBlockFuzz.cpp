// LZMA blocks from outside: extraction into a buffer and streaming into a file
// must agree, and neither may read, write or reserve out of bounds.

#include "Vantor/Compression/Compression.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

static std::string TempFile()
{
	static std::string path = "/tmp/foyer-fuzz-lzma-" + std::to_string( getpid() );
	return path;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > 1 << 20 ) return 0;
	const uint64_t limit = 1 << 24;

	Vantor::AutoBuffer buffer( 32 );
	bool inBuffer = Vantor::Compression::LZMA::Extract( data, (unsigned) size, buffer, nullptr, limit );

	uint64_t declared = size >= 9 ? ( (uint64_t) data[5] | (uint64_t) data[6] << 8 | (uint64_t) data[7] << 16 | (uint64_t) data[8] << 24 ) : 0;
	if ( declared > limit ) return 0;

	bool inFile = Vantor::Compression::LZMA::ExtractToFile( data, (unsigned) size, TempFile() );
	if ( inBuffer != inFile ) abort();
	if ( inFile )
	{
		FILE* f = fopen( TempFile().c_str(), "rb" );
		std::vector<unsigned char> back( buffer.GetWritten() + 1 );
		size_t n = f ? fread( back.data(), 1, back.size(), f ) : 0;
		if ( f ) fclose( f );
		if ( n != buffer.GetWritten() || memcmp( back.data(), buffer.GetBase(), n ) != 0 ) abort();
		remove( TempFile().c_str() );
	}
	return 0;
}
