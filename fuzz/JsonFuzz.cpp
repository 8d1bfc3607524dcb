// JSON text from outside: whatever the reader accepts, the writer turns into
// text that the reader accepts again, compact and pretty; the reader that
// leaves out deep nesting agrees with it.

#include "Vantor/Data/Json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	std::string text( reinterpret_cast<const char*>( data ), size );

	// Leaving out what nests too deep accepts everything the strict reader
	// does, with the same tree when nothing was left out.
	Vantor::Data::Tree lenient;
	bool bLeftOut = false;
	bool bLenient = Vantor::Data::Json::Import( lenient, text.c_str(), bLeftOut );

	Vantor::Data::Tree tree;
	if ( !Vantor::Data::Json::Import( tree, text.c_str() ) )
	{
		if ( bLenient && !bLeftOut ) abort();
		return 0;
	}
	if ( !bLenient || bLeftOut ) abort();
	std::string strict, loose;
	Vantor::Data::Json::Export( tree, strict, false );
	Vantor::Data::Json::Export( lenient, loose, false );
	if ( strict != loose ) abort();

	for ( bool pretty : { false, true } )
	{
		std::string out;
		Vantor::Data::Json::Export( tree, out, pretty );
		Vantor::Data::Tree again;
		if ( !Vantor::Data::Json::Import( again, out.c_str() ) ) abort();
	}
	return 0;
}
