#include "Vantor/Threads/tthread.h"

#include <atomic>
#include <exception>
#include <map>
#include <unistd.h>

namespace tthread
{
	namespace
	{
		// What the new thread needs, shared by the thread and its handle: the
		// last of the two to let go frees it. The finished flag is set once the
		// function has returned, so the handle can tell a finished thread from
		// a running one without touching the thread.
		struct StartInfo
		{
			thread::function_type m_pFunction;
			void* m_pArg;
			std::atomic<bool> m_bFinished{ false };
			std::atomic<int> m_iUsers{ 2 };
		};

		void LetGo( StartInfo* pStart )
		{
			if ( pStart && pStart->m_iUsers.fetch_sub( 1, std::memory_order_acq_rel ) == 1 ) delete pStart;
		}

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
		m_pStart = pStart;
		m_bNotAThread = false;

		if ( pthread_create( &m_Handle, nullptr, wrapper_function, pStart ) != 0 )
		{
			m_bNotAThread = true;
			m_pStart = nullptr;
			delete pStart;
		}
	}

	thread::~thread()
	{
		{
			ScopedLock lock( m_DataMutex );
			if ( !m_bNotAThread )
			{
				// A thread whose function still runs must not lose its handle;
				// a finished one is joined, which returns at once and gives its
				// resources back.
				if ( !static_cast<StartInfo*>( m_pStart )->m_bFinished.load( std::memory_order_acquire ) ) std::terminate();
				pthread_join( m_Handle, nullptr );
				m_bNotAThread = true;
			}
		}
		LetGo( static_cast<StartInfo*>( m_pStart ) );
		pthread_mutex_destroy( &m_DataMutex );
	}

	// The thread's entry. It touches only its start record, never the handle
	// object: the owner may detach and free the handle while the thread runs.
	// A finished thread still owes a join, which releases its system
	// resources: join, or destroying the handle, does it.
	void* thread::wrapper_function( void* p )
	{
		StartInfo* pStart = static_cast<StartInfo*>( p );

		// An exception escaping the thread function ends the process.
		[pStart]() noexcept { pStart->m_pFunction( pStart->m_pArg ); }();

		pStart->m_bFinished.store( true, std::memory_order_release );
		LetGo( pStart );
		return nullptr;
	}

	bool thread::joinable() const
	{
		ScopedLock lock( m_DataMutex );
		return !m_bNotAThread && !static_cast<StartInfo*>( m_pStart )->m_bFinished.load( std::memory_order_acquire );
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
		if ( !joinable() ) return 0;
		pthread_t handle;
		{
			ScopedLock lock( m_DataMutex );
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
