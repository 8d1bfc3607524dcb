#include "Vantor/Math/Random.h"

#include <cstdlib>
#include <ctime>

namespace Vantor
{
	namespace Math
	{
		namespace Random
		{
			void Seed( unsigned int iSeed )
			{
				srand( iSeed );
			}

			int Int( int iMin, int iMax )
			{
				if ( iMax <= iMin ) return iMin;

				// The span is computed in 64 bits: the full int range would
				// overflow to 0 in 32.
				int64_t iSpan = (int64_t) iMax - (int64_t) iMin + 1;
				int64_t iValue = (int64_t) iMin + (int64_t) rand() % iSpan;
				return (int) iValue;
			}

			bool Bool()
			{
				return ( rand() & 1 ) != 0;
			}

			// The library seeds the generator once when it is loaded.
			namespace
			{
				struct SeedAtLoad
				{
					SeedAtLoad() { Seed( (unsigned int) time( nullptr ) ); }
				} s_SeedAtLoad;
			}
		}
	}
}
