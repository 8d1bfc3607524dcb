#pragma once

#include "Vantor/Common.h"
#include "Vantor/Threads/Mutex.h"
#include "Vantor/Threads/tthread.h"

namespace Vantor
{
	namespace Threads
	{
		// Base class of a piece of work that runs on its own thread. A joinable
		// start must be joined before the object is destroyed; a detached start
		// keeps no handle and leaves the flags alone.
		class VANTOR_EXPORT Thread
		{
		public:
			Thread();
			virtual ~Thread();

			// The work of the thread.
			virtual void Run() = 0;
			// Called after Run by the joinable start (Running is still true).
			virtual void OnThreadFinished() {}

			void Lock();
			void Unlock();
			bool TryLock();

			bool Running();
			bool WantsToClose();
			void SetClosing( bool bClosing );

			// Joinable start; joins an earlier thread of this object first.
			// False when the thread could not be created.
			bool StartInThread();
			// Asks the thread to close and waits for it (detaches instead when
			// called from the thread itself). Nothing without a thread, and
			// nothing when another caller already took the thread: only one
			// of the owner and the thread joins or lets go of it. Running falls
			// only at the thread's end, after OnThreadFinished, as the last
			// thing the thread does with the object.
			void Join();

			// Detached starts: no handle is kept. The second deletes the object
			// after Run returned. The first tells whether the thread was created,
			// so an owner waiting on the work can end it itself when it was not.
			bool StartInThreadAndDetatch();
			void StartInThreadAndDestroy();

		private:
			Thread( const Thread& ) = delete;
			Thread& operator=( const Thread& ) = delete;

			static void RunInThread( void* pThis );
			static void* RunFunction( void* pThis );
			static void* RunFunctionThenDestroyThread( void* pThis );

			tthread::thread* m_pThread;
			Mutex m_Mutex;
			bool m_bRunning;
			bool m_bClosing;
		};
	}
}
