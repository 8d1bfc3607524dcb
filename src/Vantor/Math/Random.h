#pragma once

#include "Vantor/Common.h"

namespace Vantor
{
	namespace Math
	{
		// A small facade over the process's standard generator (srand/rand).
		namespace Random
		{
			VANTOR_EXPORT void Seed( unsigned int iSeed );
			// A value from iMin to iMax, both included; iMin when iMax <= iMin.
			VANTOR_EXPORT int Int( int iMin, int iMax );
			VANTOR_EXPORT bool Bool();
		}
	}
}
