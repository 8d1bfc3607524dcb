#pragma once

#include "Vantor/Common.h"

namespace Vantor
{
	// The library's start and shutdown flag. Shutdown only stops Output::Msg
	// from calling the debug listeners.
	VANTOR_EXPORT void Startup();
	VANTOR_EXPORT void Shutdown();
	VANTOR_EXPORT bool IsShuttingDown();
}
