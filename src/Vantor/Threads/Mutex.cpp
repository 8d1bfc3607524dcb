/*
 * Ties the life of a pthread mutex to its object and passes the locking calls straight through.
 */
#include "Vantor/Threads/Mutex.h"

namespace Vantor
{
	namespace Threads
	{
		Mutex::Mutex()
		{
			m_pMutex = new pthread_mutex_t;
			pthread_mutex_init( m_pMutex, nullptr );
		}

		Mutex::~Mutex()
		{
			// The mutex must be unlocked by now; POSIX leaves destroying a locked one undefined.
			pthread_mutex_destroy( m_pMutex );
			delete m_pMutex;
			m_pMutex = nullptr;
		}

		void Mutex::Lock()
		{
			pthread_mutex_lock( m_pMutex );
		}

		void Mutex::Unlock()
		{
			pthread_mutex_unlock( m_pMutex );
		}

		bool Mutex::TryLock()
		{
			return pthread_mutex_trylock( m_pMutex ) == 0;
		}
	}
}
