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

			// The handle is stored under the lock, which the new thread takes
			// before Run: a Join from inside Run sees it.
			Lock();
			m_pThread = new tthread::thread( RunInThread, this );
			bool bStarted = m_pThread->joinable();
			if ( !bStarted )
			{
				// Creation failed: nothing runs, and nothing is left attached.
				delete m_pThread;
				m_pThread = nullptr;
				m_bRunning = false;
			}
			Unlock();
			return bStarted;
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

			pThis->OnThreadFinished();

			// The last the thread does with the object: an owner that waits for
			// Running to fall may free it from here on.
			pThis->Lock();
			pThis->m_bRunning = false;
			pThis->Unlock();
		}

		void Thread::Join()
		{
			// The handle is taken out under the lock, so exactly one caller (the
			// owner, or the thread from its own Run) joins or lets go of it.
			Lock();
			tthread::thread* pThread = m_pThread;
			m_pThread = nullptr;
			Unlock();
			if ( !pThread ) return;

			SetClosing( true );

			// From the thread itself the handle is let go instead of joined; the
			// thread's start record stays with the thread, and Running stays
			// true until the thread's own end.
			if ( pThread->get_id() == tthread::this_thread::get_id() )
				pThread->detach();
			else
				pThread->join();

			delete pThread;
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

		bool Thread::StartInThreadAndDetatch()
		{
			pthread_t handle;
			if ( pthread_create( &handle, nullptr, RunFunction, this ) != 0 ) return false;
			pthread_detach( handle );
			return true;
		}

		void Thread::StartInThreadAndDestroy()
		{
			pthread_t handle;
			if ( pthread_create( &handle, nullptr, RunFunctionThenDestroyThread, this ) == 0 )
				pthread_detach( handle );
		}
	}
}
