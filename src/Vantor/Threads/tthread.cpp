#include "Vantor/Threads/tthread.h"

#include <exception>
#include <map>
#include <unistd.h>

namespace tthread
{
	namespace
	{
		// What the new thread needs; owned by the thread, freed when its
		// function has returned.
		struct StartInfo
		{
			thread::function_type m_pFunction;
			void* m_pArg;
		};

		// Small thread numbers, given out in order of first request.
		pthread_mutex_t s_IdMutex = PTHREAD_MUTEX_INITIALIZER;
		std::map<pthread_t, unsigned long>* s_pIds = nullptr;
		unsigned long s_iNextId = 1;

		unsigned long IdOf( pthread_t handle )
		{
			pthread_mutex_lock( &s_IdMutex );
			if ( !s_pIds ) s_pIds = new std::map<pthread_t, unsigned long>();
			auto it = s_pIds->find( handle );
			unsigned long id;
			if ( it == s_pIds->end() )
			{
				id = s_iNextId++;
				s_pIds->emplace( handle, id );
			}
			else
			{
				id = it->second;
			}
			pthread_mutex_unlock( &s_IdMutex );
			return id;
		}

		struct ScopedLock
		{
			explicit ScopedLock( pthread_mutex_t& m ) : m_Mutex( m ) { pthread_mutex_lock( &m_Mutex ); }
			~ScopedLock() { pthread_mutex_unlock( &m_Mutex ); }
			pthread_mutex_t& m_Mutex;
		};
	}

	thread::thread( function_type pFunction, void* pArg )
	{
		pthread_mutex_init( &m_DataMutex, nullptr );
		ScopedLock lock( m_DataMutex );

		StartInfo* pStart = new StartInfo{ pFunction, pArg };
		m_bNotAThread = false;

		if ( pthread_create( &m_Handle, nullptr, wrapper_function, pStart ) != 0 )
		{
			m_bNotAThread = true;
			delete pStart;
		}
	}

	thread::~thread()
	{
		if ( joinable() ) std::terminate();
		pthread_mutex_destroy( &m_DataMutex );
	}

	// The thread's entry. It touches only its start record, never the handle
	// object: the owner may detach and free the handle while the thread runs.
	// A finished thread stays joinable until it is joined, which releases its
	// system resources.
	void* thread::wrapper_function( void* p )
	{
		StartInfo* pStart = static_cast<StartInfo*>( p );

		// An exception escaping the thread function ends the process.
		[pStart]() noexcept { pStart->m_pFunction( pStart->m_pArg ); }();

		delete pStart;
		return nullptr;
	}

	bool thread::joinable() const
	{
		ScopedLock lock( m_DataMutex );
		return !m_bNotAThread;
	}

	void thread::join()
	{
		pthread_t handle;
		{
			ScopedLock lock( m_DataMutex );
			if ( m_bNotAThread ) return;
			handle = m_Handle;
		}

		pthread_join( handle, nullptr );

		ScopedLock lock( m_DataMutex );
		m_bNotAThread = true;
	}

	void thread::detach()
	{
		ScopedLock lock( m_DataMutex );
		if ( !m_bNotAThread )
		{
			pthread_detach( m_Handle );
			m_bNotAThread = true;
		}
	}

	unsigned long thread::get_id() const
	{
		pthread_t handle;
		{
			ScopedLock lock( m_DataMutex );
			if ( m_bNotAThread ) return 0;
			handle = m_Handle;
		}
		return IdOf( handle );
	}

	unsigned thread::hardware_concurrency()
	{
		long n = sysconf( _SC_NPROCESSORS_ONLN );
		return n > 0 ? (unsigned) n : 0;
	}

	namespace this_thread
	{
		unsigned long get_id()
		{
			return IdOf( pthread_self() );
		}
	}
}
