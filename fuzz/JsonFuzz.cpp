// JSON text from outside: whatever the reader accepts, the writer turns into
// text that the reader accepts again, compact and pretty.

#include "Vantor/Data/Json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	std::string text( reinterpret_cast<const char*>( data ), size );
	Vantor::Data::Tree tree;
	if ( !Vantor::Data::Json::Import( tree, text.c_str() ) ) return 0;

	for ( bool pretty : { false, true } )
	{
		std::string out;
		Vantor::Data::Json::Export( tree, out, pretty );
		Vantor::Data::Tree again;
		if ( !Vantor::Data::Json::Import( again, out.c_str() ) ) abort();
	}
	return 0;
}
