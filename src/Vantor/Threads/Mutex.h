#pragma once

#include "Vantor/Common.h"

#include <pthread.h>

namespace Vantor
{
	namespace Threads
	{
		// A POSIX mutex with default attributes, kept on the heap.
		class VANTOR_EXPORT Mutex
		{
		public:
			Mutex();
			~Mutex();

			void Lock();
			void Unlock();
			// True when the lock was taken.
			bool TryLock();

		private:
			Mutex( const Mutex& ) = delete;
			Mutex& operator=( const Mutex& ) = delete;

			pthread_mutex_t* m_pMutex;
		};
	}
}
