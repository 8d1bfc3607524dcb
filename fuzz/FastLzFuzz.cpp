// FastLZ streams from outside: decoding with any output room stays in bounds
// and reports a size that fits; our encoder's output of the same bytes decodes
// back at both levels; decoding in steps that each stop where the room runs
// out gives the same bytes, and the size found without decoding agrees.

#include <fastlz.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size < 2 || size > 1 << 16 ) return 0;

	// The first two bytes pick the output room; the rest is the stream.
	int maxout = ( data[0] | data[1] << 8 ) * 4;
	std::vector<unsigned char> out( maxout > 0 ? (size_t) maxout : 1 );
	int produced = -1;
	int status = fastlz_decompress_checked( data + 2, (int) size - 2, out.data(), maxout, &produced );
	if ( status == FASTLZ_OK ? ( produced <= 0 || produced > maxout ) : produced != 0 ) abort();

	size_t size0 = 0;
	int sized = fastlz_decompressed_size( data + 2, (int) size - 2, &size0 );
	if ( status == FASTLZ_OK && ( sized != FASTLZ_OK || size0 != (size_t) produced ) ) abort();
	if ( sized == FASTLZ_OK && size0 <= (size_t) maxout && status != FASTLZ_OK ) abort();
	if ( sized == FASTLZ_OK && size0 <= 1 << 20 )
	{
		// Room grows by a few bytes at a time; every step goes on where the last stopped.
		std::vector<unsigned char> whole( size0 ? size0 : 1 );
		int inPos = 0, outPos = 0, room = 1, result;
		while ( ( result = fastlz_decompress_resume( data + 2, (int) size - 2, whole.data(), room, &inPos, &outPos ) ) ==
				FASTLZ_ERROR_OUTPUT )
		{
			if ( room >= (int) whole.size() ) abort();
			room = room + 7 < (int) whole.size() ? room + 7 : (int) whole.size();
		}
		if ( result != FASTLZ_OK || (size_t) outPos != size0 ) abort();
		if ( status == FASTLZ_OK && memcmp( whole.data(), out.data(), size0 ) != 0 ) abort();
	}

	for ( int level : { 1, 2 } )
	{
		std::vector<unsigned char> packed( FASTLZ_BOUND( size ) );
		int n = fastlz_compress_level( level, data, (int) size, packed.data() );
		if ( n <= 0 || n > (int) packed.size() ) abort();
		std::vector<unsigned char> back( size );
		if ( fastlz_decompress( packed.data(), n, back.data(), (int) size ) != (int) size ) abort();
		if ( memcmp( back.data(), data, size ) != 0 ) abort();
	}
	return 0;
}
