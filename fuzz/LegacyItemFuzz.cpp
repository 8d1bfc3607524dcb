// Legacy Workshop files from outside: locating the LZMA block never reads
// outside the file, and the block found unpacks (or fails) within its bounds
// into a buffer and into a file alike.

#include "Vantor/Compression/Compression.h"
#include "workshop/LegacyItem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static std::string TempFile()
{
	static std::string path = "/tmp/foyer-fuzz-legacy-" + std::to_string( getpid() );
	return path;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > 1 << 20 ) return 0;
	// A copy of exactly the file's size, so a read past it is caught.
	std::vector<uint8_t> file( data, data + size );
	const LegacyItem::Packed packed = LegacyItem::Locate( file.empty() ? nullptr : file.data(), file.size() );

	switch ( packed.layout )
	{
	case LegacyItem::Layout::Empty:
		if ( size != 0 ) abort();
		return 0;
	case LegacyItem::Layout::Truncated:
		if ( size >= LegacyItem::kTrailerSize + LegacyItem::kSmallestBlock ) abort();
		return 0;
	case LegacyItem::Layout::TooLarge:
		abort();
	case LegacyItem::Layout::NoTrailer:
		if ( packed.length != size ) abort();
		break;
	case LegacyItem::Layout::Trailer:
		if ( packed.length + LegacyItem::kTrailerSize != size || packed.length < LegacyItem::kSmallestBlock ) abort();
		break;
	}

	const uint64_t limit = 1 << 24;
	uint64_t declared = packed.length >= 9 ? ( (uint64_t) file[5] | (uint64_t) file[6] << 8 | (uint64_t) file[7] << 16 |
											   (uint64_t) file[8] << 24 )
											 : 0;
	Vantor::AutoBuffer buffer( 32 );
	const bool inBuffer = Vantor::Compression::LZMA::Extract( file.data(), packed.length, buffer, nullptr, limit );
	if ( declared > limit ) return 0;
	const bool inFile = Vantor::Compression::LZMA::ExtractToFile( file.data(), packed.length, TempFile() );
	if ( inBuffer != inFile ) abort();
	if ( inFile ) remove( TempFile().c_str() );
	return 0;
}
