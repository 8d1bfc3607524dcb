#include "Vantor/Threads/Mutex.h"
#include "Vantor/Threads/Thread.h"
#include "Vantor/Threads/tthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using Vantor::Threads::Mutex;
using Vantor::Threads::Thread;

namespace
{
	// A one-shot gate one thread waits on and another opens.
	class Latch
	{
	public:
		void Open()
		{
			std::lock_guard<std::mutex> l( m_Mutex );
			m_bOpen = true;
			m_Cond.notify_all();
		}
		void Wait()
		{
			std::unique_lock<std::mutex> l( m_Mutex );
			m_Cond.wait( l, [this] { return m_bOpen; } );
		}

	private:
		std::mutex m_Mutex;
		std::condition_variable m_Cond;
		bool m_bOpen = false;
	};

	// Runs until asked to close, telling the test when it has started.
	class Worker : public Thread
	{
	public:
		Latch m_Started;
		Latch m_MayFinish;
		bool m_bWaitForClose = false;
		std::atomic<int> m_iRuns{ 0 };
		std::atomic<int> m_iFinished{ 0 };

		void Run() override
		{
			m_iRuns++;
			m_Started.Open();
			if ( m_bWaitForClose )
			{
				while ( !WantsToClose() )
					std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
			}
			else
			{
				m_MayFinish.Wait();
			}
		}
		void OnThreadFinished() override { m_iFinished++; }
	};

	int ThreadCount()
	{
		std::ifstream f( "/proc/self/status" );
		std::string line;
		while ( std::getline( f, line ) )
		{
			if ( line.compare( 0, 8, "Threads:" ) == 0 ) return std::stoi( line.substr( 8 ) );
		}
		return -1;
	}

	bool WaitFor( const std::function<bool()>& done )
	{
		for ( int i = 0; i < 5000; i++ )
		{
			if ( done() ) return true;
			std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
		}
		return done();
	}
}

TEST( Mutex, LockTryLock )
{
	Mutex m;
	EXPECT_TRUE( m.TryLock() );
	std::atomic<bool> other{ true };
	std::thread t( [&] { other = m.TryLock(); } );
	t.join();
	EXPECT_FALSE( other ) << "held by this thread";
	m.Unlock();
	m.Lock();
	m.Unlock();
}

TEST( Mutex, GuardsSharedCounter )
{
	Mutex m;
	long counter = 0;
	std::vector<std::thread> threads;
	for ( int t = 0; t < 4; t++ )
	{
		threads.emplace_back( [&] {
			for ( int i = 0; i < 10000; i++ )
			{
				m.Lock();
				counter++;
				m.Unlock();
			}
		} );
	}
	for ( auto& t : threads ) t.join();
	EXPECT_EQ( counter, 40000 );
}

TEST( Thread, JoinWithoutThreadDoesNothing )
{
	Worker w;
	w.Join();
	EXPECT_FALSE( w.Running() );
	EXPECT_FALSE( w.WantsToClose() );
}

TEST( Thread, RunningDuringRunAndNotAfter )
{
	Worker w;
	EXPECT_TRUE( w.StartInThread() );
	w.m_Started.Wait();
	EXPECT_TRUE( w.Running() );
	w.m_MayFinish.Open();
	EXPECT_TRUE( WaitFor( [&] { return !w.Running(); } ) );
	EXPECT_TRUE( WaitFor( [&] { return w.m_iFinished == 1; } ) );
	w.Join();
	EXPECT_TRUE( w.WantsToClose() );
	EXPECT_FALSE( w.Running() );
}

TEST( Thread, RestartJoinsTheFinishedThreadFirst )
{
	Worker w;
	w.m_MayFinish.Open();
	ASSERT_TRUE( w.StartInThread() );
	EXPECT_TRUE( WaitFor( [&] { return w.m_iFinished == 1; } ) );
	ASSERT_TRUE( w.StartInThread() );
	EXPECT_FALSE( w.WantsToClose() ) << "cleared for the new run";
	w.Join();
	EXPECT_EQ( w.m_iRuns, 2 );
	EXPECT_EQ( w.m_iFinished, 2 );
}

TEST( Thread, JoinRightAfterStartIsNotLost )
{
	// A Run that waits for the close request: a Join that comes before the
	// thread got going must still reach it.
	for ( int i = 0; i < 50; i++ )
	{
		Worker w;
		w.m_bWaitForClose = true;
		ASSERT_TRUE( w.StartInThread() );
		w.Join();
		EXPECT_EQ( w.m_iRuns, 1 );
	}
}

TEST( Thread, ExceptionsFromRunAreSwallowed )
{
	struct Thrower : Thread
	{
		void Run() override { throw std::runtime_error( "boom" ); }
	} t;
	ASSERT_TRUE( t.StartInThread() );
	t.Join();
	EXPECT_FALSE( t.Running() );
}

// Waits without sleeping, yielding to the other threads. The minute's bound
// only turns a condition that never comes into a failure instead of a hang.
template <class Condition> bool SpinUntil( Condition done )
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 60 );
	while ( !done() )
	{
		if ( std::chrono::steady_clock::now() > deadline ) return false;
		std::this_thread::yield();
	}
	return true;
}

TEST( Thread, JoinFromItsOwnThreadLeavesRunningToTheThreadsEnd )
{
	struct SelfJoiner : Thread
	{
		Latch m_Joined;
		Latch m_MayFinish;
		std::atomic<bool> m_bFinishedCalled{ false };
		void Run() override
		{
			Join();
			m_Joined.Open();
			m_MayFinish.Wait();
		}
		void OnThreadFinished() override { m_bFinishedCalled = true; }
	};
	auto* p = new SelfJoiner;
	ASSERT_TRUE( p->StartInThread() );
	p->m_Joined.Wait();
	EXPECT_TRUE( p->Running() ) << "Run still executes";
	EXPECT_TRUE( p->WantsToClose() );
	p->Join(); // the thread let its handle go: nothing left to join
	EXPECT_TRUE( p->Running() );
	p->m_MayFinish.Open();
	// Running falls as the thread's last touch of the object: it may go now.
	ASSERT_TRUE( SpinUntil( [&] { return !p->Running(); } ) );
	EXPECT_TRUE( p->m_bFinishedCalled );
	delete p;
}

TEST( Thread, OwnerAndThreadJoiningAtOnceShareOneHandle )
{
	// Whichever of the two takes the handle joins or lets go of it; the
	// other finds none. Under the sanitizers a handle used by both shows.
	struct RacingJoiner : Thread
	{
		Latch m_Go;
		void Run() override
		{
			m_Go.Wait();
			Join();
		}
	};
	for ( int i = 0; i < 200; i++ )
	{
		auto* p = new RacingJoiner;
		ASSERT_TRUE( p->StartInThread() );
		p->m_Go.Open();
		p->Join();
		ASSERT_TRUE( SpinUntil( [&] { return !p->Running(); } ) );
		delete p;
	}
}

TEST( Thread, DetachedStartsReleaseTheirThreads )
{
	// Any helper thread of the runtime is started by a first thread.
	std::thread( [] {} ).join();
	const int baseline = ThreadCount();
	ASSERT_GT( baseline, 0 );

	struct Job : Thread
	{
		std::atomic<bool> m_bDone{ false };
		void Run() override { m_bDone = true; }
	};
	std::vector<Job*> jobs;
	for ( int i = 0; i < 8; i++ )
	{
		jobs.push_back( new Job );
		jobs.back()->StartInThreadAndDetatch();
	}
	for ( Job* j : jobs )
	{
		EXPECT_TRUE( WaitFor( [&] { return j->m_bDone.load(); } ) );
		EXPECT_FALSE( j->Running() ) << "a detached start leaves the flags alone";
	}
	EXPECT_TRUE( WaitFor( [&] { return ThreadCount() == baseline; } ) ) << ThreadCount() << " vs " << baseline;
	// Give the exiting threads time to leave Run's caller.
	std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
	for ( Job* j : jobs ) delete j;
}

static std::atomic<int> s_iDestroyed{ 0 };

TEST( Thread, StartAndDestroyDeletesTheObject )
{
	struct Job : Thread
	{
		~Job() override { s_iDestroyed++; }
		void Run() override {}
	};
	s_iDestroyed = 0;
	for ( int i = 0; i < 4; i++ )
		( new Job )->StartInThreadAndDestroy();
	EXPECT_TRUE( WaitFor( [] { return s_iDestroyed == 4; } ) );
}

TEST( ThreadDeathTest, DestroyedWhileAttached )
{
	GTEST_FLAG_SET( death_test_style, "threadsafe" );
	auto child = [] {
		dup2( STDERR_FILENO, STDOUT_FILENO );
		Worker* w = new Worker;
		w->m_MayFinish.Open();
		w->StartInThread();
		w->m_Started.Wait();
		delete w;
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( EXIT_FAILURE ),
				 "Message: m_pThread == NULL\nModule:\t\nFile:\tsrc/Vantor/Threads/Thread\nLine:\t56\nFunction:\t~Thread" );
}

#if !defined( __SANITIZE_ADDRESS__ ) && !defined( __SANITIZE_THREAD__ )
TEST( ThreadDeathTest, FailedCreationIsReported )
{
	// With no address space left for a thread stack, creation fails: the
	// start reports it and nothing stays attached.
	GTEST_FLAG_SET( death_test_style, "threadsafe" );
	auto child = [] {
		struct rlimit rl = { 1, 1 };
		getrlimit( RLIMIT_AS, &rl );
		// Only a little more than what is mapped now.
		std::ifstream f( "/proc/self/statm" );
		unsigned long pages = 0;
		f >> pages;
		rl.rlim_cur = pages * (unsigned long) sysconf( _SC_PAGESIZE ) + 1024 * 1024;
		setrlimit( RLIMIT_AS, &rl );

		Worker w;
		bool started = w.StartInThread();
		bool running = w.Running();
		w.Join();
		_exit( !started && !running ? 42 : 1 );
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( 42 ), "" );
}

TEST( ThreadDeathTest, DetachedThreadsGiveBackTheirStacks )
{
	// A finished thread that was neither joined nor detached keeps its stack,
	// while a detached one gives it back for the next thread. With room for
	// only a few stacks, many detached starts one after the other must all
	// succeed.
	GTEST_FLAG_SET( death_test_style, "threadsafe" );
	auto child = [] {
		const int baseline = ThreadCount();
		struct rlimit rl = { 1, 1 };
		getrlimit( RLIMIT_AS, &rl );
		std::ifstream f( "/proc/self/statm" );
		unsigned long pages = 0;
		f >> pages;
		rl.rlim_cur = pages * (unsigned long) sysconf( _SC_PAGESIZE ) + 64ul * 1024 * 1024;
		setrlimit( RLIMIT_AS, &rl );

		struct Job : Thread
		{
			std::atomic<bool> m_bDone{ false };
			void Run() override { m_bDone = true; }
		};
		for ( int i = 0; i < 40; i++ )
		{
			// Left alive on purpose: the child ends with _exit.
			Job* j = new Job;
			if ( !j->StartInThreadAndDetatch() ) _exit( 1 );
			if ( !WaitFor( [&] { return j->m_bDone.load() && ThreadCount() == baseline; } ) ) _exit( 2 );
		}
		_exit( 42 );
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( 42 ), "" );
}
TEST( TinyThreadDeathTest, FinishedHandlesGiveBackTheirStacksWhenDestroyed )
{
	// With room for only a few thread stacks, many handles whose function
	// returned and which were destroyed without a join must all start.
	GTEST_FLAG_SET( death_test_style, "threadsafe" );
	auto child = [] {
		struct rlimit rl = { 1, 1 };
		getrlimit( RLIMIT_AS, &rl );
		std::ifstream f( "/proc/self/statm" );
		unsigned long pages = 0;
		f >> pages;
		rl.rlim_cur = pages * (unsigned long) sysconf( _SC_PAGESIZE ) + 64ul * 1024 * 1024;
		setrlimit( RLIMIT_AS, &rl );
		static std::atomic<int> runs{ 0 };
		for ( int i = 0; i < 40; i++ )
		{
			tthread::thread t( []( void* ) { runs++; }, nullptr );
			if ( !SpinUntil( [&] { return !t.joinable(); } ) ) _exit( 2 );
		}
		// A start that failed never ran its function.
		_exit( runs == 40 ? 42 : 1 );
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( 42 ), "" );
}
#endif

TEST( TinyThread, IdsAndJoin )
{
	const unsigned long self = tthread::this_thread::get_id();
	EXPECT_NE( self, 0u );
	EXPECT_EQ( tthread::this_thread::get_id(), self ) << "stable within a thread";
	EXPECT_GT( tthread::thread::hardware_concurrency(), 0u );

	struct Shared
	{
		Latch m_Go;
		std::atomic<unsigned long> m_Id{ 0 };
		std::atomic<unsigned long> m_Id2{ 0 };
	} shared;

	tthread::thread t(
		[]( void* p ) {
			Shared* s = static_cast<Shared*>( p );
			s->m_Id = tthread::this_thread::get_id();
			s->m_Id2 = tthread::this_thread::get_id();
			s->m_Go.Wait();
		},
		&shared );

	EXPECT_TRUE( t.joinable() );
	EXPECT_TRUE( WaitFor( [&] { return shared.m_Id2 != 0; } ) ); // the later of the two writes
	EXPECT_EQ( shared.m_Id, shared.m_Id2.load() );
	EXPECT_NE( shared.m_Id, self ) << "distinct between live threads";
	EXPECT_EQ( t.get_id(), shared.m_Id );

	shared.m_Go.Open();
	t.join();
	EXPECT_FALSE( t.joinable() );
	EXPECT_EQ( t.get_id(), 0u );
	t.join(); // a second join does nothing
}

TEST( TinyThread, DetachThenDestroyWhileRunning )
{
	// The handle may go while its detached thread still runs.
	Latch go, done;
	struct Pair
	{
		Latch* go;
		Latch* done;
	} pair{ &go, &done };
	{
		tthread::thread t(
			[]( void* p ) {
				Pair* pr = static_cast<Pair*>( p );
				pr->go->Wait();
				pr->done->Open();
			},
			&pair );
		t.detach();
		EXPECT_FALSE( t.joinable() );
	}
	go.Open();
	done.Wait();
}

TEST( TinyThread, FinishedHandleIsJoinedWhenDestroyed )
{
	std::atomic<int> runs{ 0 };
	for ( int i = 0; i < 20; i++ )
	{
		tthread::thread t( []( void* p ) { ++*static_cast<std::atomic<int>*>( p ); }, &runs );
		// joinable falls once the function has returned.
		ASSERT_TRUE( SpinUntil( [&] { return !t.joinable(); } ) );
		EXPECT_EQ( t.get_id(), 0u );
		// Destroyed without a join: it joins the finished thread itself.
	}
	EXPECT_EQ( runs, 20 );

	// A join of a finished thread is no error either.
	tthread::thread t( []( void* ) {}, nullptr );
	ASSERT_TRUE( SpinUntil( [&] { return !t.joinable(); } ) );
	t.join();
}

TEST( TinyThreadDeathTest, DestroyedWhileJoinable )
{
	GTEST_FLAG_SET( death_test_style, "threadsafe" );
	auto child = [] {
		tthread::thread t( []( void* ) { pause(); }, nullptr );
	};
	EXPECT_DEATH( child(), "" );
}
