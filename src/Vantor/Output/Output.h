#pragma once

#include "Vantor/Common.h"

namespace Vantor
{
	namespace Output
	{
		// printf-style output to standard output and the debug listeners; texts
		// are cut at 4095 characters.
		VANTOR_EXPORT void Msg( const char* fmt, ... ) VANTOR_PRINTF( 1, 2 );
		VANTOR_EXPORT void Warning( const char* fmt, ... ) VANTOR_PRINTF( 1, 2 );

		// Records the text as the last error, tells the listeners, prints it,
		// flushes and ends the process with a failure status.
		VANTOR_EXPORT VANTOR_NORETURN void Error( const char* fmt, ... ) VANTOR_PRINTF( 1, 2 );
	}
}
