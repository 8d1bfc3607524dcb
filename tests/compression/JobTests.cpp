// Background extraction jobs: the owner polls Finished, reads Success and
// GetProgress, and destroys the job only once it has finished. Also run under
// ThreadSanitizer.

#include "TestData.h"

#include "Vantor/Compression/Compression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testdata::Bytes;
namespace Compression = Vantor::Compression;

namespace
{
	// What is left of a job after Wait has destroyed it: one progress sample per poll, plus one
	// taken once it had finished.
	struct Outcome
	{
		bool success;
		std::vector<float> progress;
	};

	// Polls as the module's frame loop does, then frees the job.
	Outcome Wait( Compression::Job* job )
	{
		Outcome o{ false, {} };
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 60 );
		while ( !job->Finished() )
		{
			o.progress.push_back( job->GetProgress() );
			// ADD_FAILURE records the failure but does not leave the function, so the next line
			// has to return; success is still false then.
			if ( std::chrono::steady_clock::now() > deadline ) ADD_FAILURE() << "job never finished";
			if ( std::chrono::steady_clock::now() > deadline ) return o; // leaked on purpose: it may still run
			std::this_thread::sleep_for( std::chrono::microseconds( 200 ) );
		}
		// Sampling again after the loop means progress is never empty, even if the job finished
		// before the first poll. This and Success must be read before Destroy.
		o.progress.push_back( job->GetProgress() );
		o.success = job->Success();
		job->Destroy();
		return o;
	}

	Bytes LzmaBlock( const Bytes& raw )
	{
		Vantor::AutoBuffer buf( 32 );
		EXPECT_TRUE( Compression::LZMA::Compress( raw.data(), (unsigned) raw.size(), buf, 5, 65536 ) );
		const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
		return Bytes( p, p + buf.GetWritten() );
	}

	Bytes FastLzStream( const Bytes& raw )
	{
		Vantor::AutoBuffer buf( 32 );
		EXPECT_TRUE( Compression::FastLZ::Compress( raw.data(), (unsigned) raw.size(), buf ) );
		const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
		return Bytes( p, p + buf.GetWritten() );
	}
}

TEST( ExtractionJob, LzmaWritesTheFileWithRisingProgress )
{
	TempDir dir;
	Bytes raw = testdata::Text( 3 << 19, 21 );
	Bytes block = LzmaBlock( raw );

	Compression::Job* job = Compression::LZMA::ExtractInThread( block.data(), (unsigned) block.size(), dir.File( "out" ) );
	// The job owns a copy: the caller's data may go at once.
	std::fill( block.begin(), block.end(), 0 );

	Outcome o = Wait( job );
	EXPECT_TRUE( o.success );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "out" ) ) == raw );
	ASSERT_FALSE( o.progress.empty() );
	EXPECT_GE( o.progress.front(), 0.0f );
	// Equal neighbours are allowed, since two polls can fall between two progress updates; only a
	// step backwards fails.
	for ( size_t i = 1; i < o.progress.size(); i++ ) EXPECT_GE( o.progress[i], o.progress[i - 1] );
	EXPECT_EQ( o.progress.back(), 1.0f );
}

TEST( ExtractionJob, LzmaFailures )
{
	TempDir dir;
	Bytes raw = testdata::Text( 400000, 22 );
	Bytes block = LzmaBlock( raw );
	// Keeps the first half, so the start of the block is intact and the data runs out midway.
	Bytes truncated( block.begin(), block.begin() + (long) block.size() / 2 );
	Bytes damaged = block;
	damaged[13] = 0x55; // the stream's first byte must be 0
	const std::string text = "not a block at all, just text";

	struct Case
	{
		const char* what;
		const void* data;
		size_t size;
		std::string target;
	};
	// The cases hold bare pointers into the buffers above, which must stay alive and unresized
	// until the loop ends. The last case passes an intact block, so only its missing folder can
	// make it fail.
	const Case cases[] = {
		{ "damaged", damaged.data(), damaged.size(), dir.File( "damaged" ) },
		{ "truncated", truncated.data(), truncated.size(), dir.File( "truncated" ) },
		{ "text", text.data(), text.size(), dir.File( "text" ) },
		{ "empty", nullptr, 0, dir.File( "empty" ) },
		{ "unwritable target", block.data(), block.size(), dir.File( "no/such/folder" ) },
	};
	for ( const Case& c : cases )
	{
		SCOPED_TRACE( c.what );
		// Bad input, even a null pointer with size 0, must still give a job that finishes without
		// success, because Wait uses the pointer unchecked.
		Outcome o = Wait( Compression::LZMA::ExtractInThread( c.data, (unsigned) c.size, c.target ) );
		EXPECT_FALSE( o.success );
		EXPECT_FALSE( testdata::FileExists( c.target ) );
	}
}

TEST( ExtractionJob, ManyJobsAtOnce )
{
	TempDir dir;
	std::vector<Bytes> raws;
	std::vector<Compression::Job*> jobs;
	for ( int i = 0; i < 8; i++ )
	{
		// Each job gets its own length and seed, from 100000 bytes with seed 30 to 107000 with
		// seed 37, so outputs that got mixed up would not match.
		raws.push_back( testdata::Text( 100000 + i * 1000, 30 + i ) );
		Bytes block = LzmaBlock( raws.back() );
		// Odd indexes run LZMA and even ones FastLZ, four of each. The packed input dies at the
		// end of each pass while its job may still be running, so this also relies on jobs owning
		// a copy.
		if ( i % 2 )
			jobs.push_back( Compression::LZMA::ExtractInThread( block.data(), (unsigned) block.size(), dir.File( std::to_string( i ) ) ) );
		else
		{
			Bytes packed = FastLzStream( raws.back() );
			jobs.push_back( Compression::FastLZ::ExtractInThread( packed.data(), (unsigned) packed.size(), 0, dir.File( std::to_string( i ) ) ) );
		}
	}
	for ( size_t i = 0; i < jobs.size(); i++ )
	{
		EXPECT_TRUE( Wait( jobs[i] ).success );
		EXPECT_TRUE( testdata::ReadFile( dir.File( std::to_string( i ) ) ) == raws[i] );
	}
}

TEST( ExtractionJob, FastLz )
{
	TempDir dir;
	Bytes raw = testdata::Text( 300000, 23 );
	Bytes packed = FastLzStream( raw );

	// No hint, one far too small and the exact size must all give the same file: the hint may not
	// limit the output.
	for ( unsigned hint : { 0u, 1000u, (unsigned) raw.size() } )
	{
		SCOPED_TRACE( hint );
		std::string target = dir.File( "out" + std::to_string( hint ) );
		Outcome o = Wait( Compression::FastLZ::ExtractInThread( packed.data(), (unsigned) packed.size(), hint, target ) );
		EXPECT_TRUE( o.success );
		EXPECT_TRUE( testdata::ReadFile( target ) == raw );
		// The sample taken after the finish is 0.5 too, so for FastLZ only Finished tells when the
		// job is done.
		for ( float f : o.progress ) EXPECT_EQ( f, 0.5f );
	}

	// Tiny streams with no hint.
	const unsigned char two[] = { 0x01, 'a', 'b' };
	// The byte 0x01 starts a literal run of 1 + 1 = 2 bytes, so three bytes of input unpack to
	// "ab".
	Outcome tiny = Wait( Compression::FastLZ::ExtractInThread( two, 3, 0, dir.File( "tiny" ) ) );
	EXPECT_TRUE( tiny.success );
	EXPECT_TRUE( testdata::ReadFile( dir.File( "tiny" ) ) == testdata::FromText( "ab" ) );

	// Ends in a literal run whose bytes are missing.
	Bytes damaged = packed;
	// 0x1F announces 31 + 1 = 32 literal bytes and none follow, so the error comes only after the
	// whole valid stream.
	damaged.push_back( 0x1F );
	Outcome bad = Wait( Compression::FastLZ::ExtractInThread( damaged.data(), (unsigned) damaged.size(), 0, dir.File( "bad" ) ) );
	EXPECT_FALSE( bad.success );
	EXPECT_FALSE( testdata::FileExists( dir.File( "bad" ) ) );

	Outcome nowhere = Wait( Compression::FastLZ::ExtractInThread( packed.data(), (unsigned) packed.size(), 0, dir.File( "no/folder" ) ) );
	EXPECT_FALSE( nowhere.success );
}

TEST( ExtractionJob, WritesCutShortFail )
{
	TempDir dir;
	Bytes raw = testdata::Random( 1 << 20, 24 );
	Bytes block = LzmaBlock( raw );
	Bytes packed = FastLzStream( raw );

	// A file size limit stands in for a full disk.
	Outcome lz{}, fl{};
	{
		// The unpacked 1048576 bytes are 16 times this limit, so writing fails partway. Both
		// inputs are packed beforehand, and both Waits must stay inside this scope so that the
		// jobs end while the limit holds.
		testdata::FileSizeLimit limit( 64 * 1024 );
		ASSERT_TRUE( limit.Active() );
		lz = Wait( Compression::LZMA::ExtractInThread( block.data(), (unsigned) block.size(), dir.File( "lzma" ) ) );
		fl = Wait( Compression::FastLZ::ExtractInThread( packed.data(), (unsigned) packed.size(), 0, dir.File( "fastlz" ) ) );
	}

	EXPECT_FALSE( lz.success );
	EXPECT_FALSE( fl.success );
	// The part that did fit must not be left behind as a file.
	EXPECT_FALSE( testdata::FileExists( dir.File( "lzma" ) ) );
	EXPECT_FALSE( testdata::FileExists( dir.File( "fastlz" ) ) );
}
