#pragma once

#include "Vantor/Common.h"

#include <pthread.h>

namespace tthread
{
	// A small handle on one POSIX thread running a plain function.
	class VANTOR_EXPORT thread
	{
	public:
		typedef void ( *function_type )( void* );

		// Starts the thread. When creation fails the handle is not a thread:
		// joinable() is false.
		thread( function_type pFunction, void* pArg );
		// Ends the process while the function still runs (and the handle was
		// neither joined nor detached); a finished thread is joined, which
		// returns at once.
		~thread();

		// True while the function runs and the handle was neither joined nor
		// detached.
		bool joinable() const;
		// Waits for the thread and releases its system resources; also for a
		// thread whose function has already returned.
		void join();
		void detach();

		// The small number of this thread, 0 when the handle is not joinable.
		unsigned long get_id() const;

		static unsigned hardware_concurrency();

	private:
		thread( const thread& ) = delete;
		thread& operator=( const thread& ) = delete;

		static void* wrapper_function( void* pStart );

		pthread_t m_Handle;
		mutable pthread_mutex_t m_DataMutex;
		// Set after a join or a detach, or when creation failed: nothing is
		// owed to the thread any more.
		bool m_bNotAThread;
		// The start record shared with the thread (null when creation failed).
		void* m_pStart;
	};

	namespace this_thread
	{
		// The small number of the calling thread (1, 2, ... in order of first
		// request).
		VANTOR_EXPORT unsigned long get_id();
	}
}
