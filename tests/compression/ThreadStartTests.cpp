// A job whose thread cannot be started ends at once, finished and failed, so its
// owner never waits on it. Thread creation is made to fail by standing in front
// of pthread_create in this test program only.

#include "TestData.h"

#include "Vantor/Compression/Compression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
	std::atomic<bool> g_failThreads{ false };
}

extern "C" int pthread_create( pthread_t* thread, const pthread_attr_t* attr, void* ( *start )( void* ), void* arg )
{
	using Create = int ( * )( pthread_t*, const pthread_attr_t*, void* ( * )( void* ), void* );
	static Create real = reinterpret_cast<Create>( dlsym( RTLD_NEXT, "pthread_create" ) );
	if ( g_failThreads ) return EAGAIN;
	return real( thread, attr, start, arg );
}

TEST( ExtractionJobStart, FailedThreadEndsTheJob )
{
	TempDir dir;
	testdata::Bytes raw = testdata::Text( 10000, 5 );
	Vantor::AutoBuffer block( 32 );
	ASSERT_TRUE( Vantor::Compression::LZMA::Compress( raw.data(), (unsigned) raw.size(), block, 5, 65536 ) );
	Vantor::AutoBuffer packed( 32 );
	ASSERT_TRUE( Vantor::Compression::FastLZ::Compress( raw.data(), (unsigned) raw.size(), packed ) );

	g_failThreads = true;
	Vantor::Compression::Job* lzma =
		Vantor::Compression::LZMA::ExtractInThread( block.GetBase(), block.GetWritten(), dir.File( "lzma" ) );
	Vantor::Compression::Job* fastlz =
		Vantor::Compression::FastLZ::ExtractInThread( packed.GetBase(), packed.GetWritten(), 0, dir.File( "fastlz" ) );
	g_failThreads = false;

	for ( Vantor::Compression::Job* job : { lzma, fastlz } )
	{
		ASSERT_TRUE( job->Finished() );
		EXPECT_FALSE( job->Success() );
		job->Destroy();
	}
	EXPECT_FALSE( testdata::FileExists( dir.File( "lzma" ) ) );
	EXPECT_FALSE( testdata::FileExists( dir.File( "fastlz" ) ) );

	// Threads work again for the next job.
	Vantor::Compression::Job* again =
		Vantor::Compression::LZMA::ExtractInThread( block.GetBase(), block.GetWritten(), dir.File( "again" ) );
	while ( !again->Finished() ) std::this_thread::yield();
	EXPECT_TRUE( again->Success() );
	again->Destroy();
	EXPECT_TRUE( testdata::ReadFile( dir.File( "again" ) ) == raw );
}
