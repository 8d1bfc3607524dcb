#include "Vantor/Threads/Thread.h"

#include "Vantor/Debug/Debug.h"

#include <pthread.h>

namespace Vantor
{
	namespace Threads
	{
		Thread::Thread() : m_pThread( nullptr ), m_bRunning( false ), m_bClosing( false ) {}

		Thread::~Thread()
		{
			VANTOR_ASSERT_AT( m_pThread == NULL, "src/Vantor/Threads/Thread", 56, "~Thread" );
			VANTOR_ASSERT_AT( m_bRunning == false, "src/Vantor/Threads/Thread", 57, "~Thread" );
		}

		void Thread::Lock()
		{
			m_Mutex.Lock();
		}

		void Thread::Unlock()
		{
			m_Mutex.Unlock();
		}

		bool Thread::TryLock()
		{
			return m_Mutex.TryLock();
		}

		bool Thread::Running()
		{
			Lock();
			bool b = m_bRunning;
			Unlock();
			return b;
		}

		bool Thread::WantsToClose()
		{
			Lock();
			bool b = m_bClosing;
			Unlock();
			return b;
		}

		void Thread::SetClosing( bool bClosing )
		{
			Lock();
			m_bClosing = bClosing;
			Unlock();
		}

		bool Thread::StartInThread()
		{
			if ( m_pThread ) Join();

			// The thread does not exist yet: no lock needed.
			m_bRunning = true;
			m_bClosing = false;

			m_pThread = new tthread::thread( RunInThread, this );
			if ( !m_pThread->joinable() )
			{
				// Creation failed: nothing runs, and nothing is left attached.
				delete m_pThread;
				m_pThread = nullptr;
				m_bRunning = false;
				return false;
			}
			return true;
		}

		void Thread::RunInThread( void* p )
		{
			Thread* pThis = static_cast<Thread*>( p );

			Debug::Crash::SetupCallback();

			// The closing flag was cleared before the thread was created; it is
			// not cleared again here, so a Join that came first is not lost.
			pThis->Lock();
			pThis->m_bRunning = true;
			pThis->Unlock();

			try
			{
				pThis->Run();
			}
			catch ( ... )
			{
				// The work's own failure ends only the work.
			}

			pThis->Lock();
			pThis->m_bRunning = false;
			pThis->Unlock();

			pThis->OnThreadFinished();
		}

		void Thread::Join()
		{
			if ( !m_pThread ) return;

			SetClosing( true );

			// From the thread itself the handle is let go instead of joined; the
			// thread's own start record stays with the thread.
			if ( m_pThread->get_id() == tthread::this_thread::get_id() )
				m_pThread->detach();
			else
				m_pThread->join();

			delete m_pThread;
			m_pThread = nullptr;

			Lock();
			m_bRunning = false;
			Unlock();
		}

		void* Thread::RunFunction( void* p )
		{
			static_cast<Thread*>( p )->Run();
			return nullptr;
		}

		void* Thread::RunFunctionThenDestroyThread( void* p )
		{
			Thread* pThis = static_cast<Thread*>( p );
			pThis->Run();
			delete pThis;
			return nullptr;
		}

		void Thread::StartInThreadAndDetatch()
		{
			pthread_t handle;
			if ( pthread_create( &handle, nullptr, RunFunction, this ) == 0 )
				pthread_detach( handle );
		}

		void Thread::StartInThreadAndDestroy()
		{
			pthread_t handle;
			if ( pthread_create( &handle, nullptr, RunFunctionThenDestroyThread, this ) == 0 )
				pthread_detach( handle );
		}
	}
}
