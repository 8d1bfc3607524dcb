// Compression throughput: LZMA blocks against liblzma's "lzma alone" format at
// preset 5 (what `xz --format=lzma -5` runs), and the FastLZ codec.

#include "../../tests/compression/TestData.h"

#include "Vantor/Compression/Compression.h"

#include <benchmark/benchmark.h>
#include <fastlz.h>
#include <lzma.h>

#include <stdexcept>

using testdata::Bytes;

namespace
{
	// Built on the first call and handed out by reference afterwards, so making the data stays
	// outside the timed loops and the benchmarks that use it compress the same bytes.
	const Bytes& Mixed()
	{
		static const Bytes data = testdata::Mixed( 4 << 20, 99 );
		return data;
	}

	const Bytes& TextData()
	{
		static const Bytes data = testdata::Text( 4 << 20, 98 );
		return data;
	}

	// Packs raw once for the extraction benchmarks. A failure throws, so no extraction is timed on
	// a partial block.
	Bytes OurBlock( const Bytes& raw )
	{
		Vantor::AutoBuffer buf( 32 );
		// The last two arguments match the call timed in LzmaCompress_Ours, so the extraction
		// figures belong to the same kind of block. Change both together.
		if ( !Vantor::Compression::LZMA::Compress( raw.data(), (unsigned) raw.size(), buf, 5, 65536 ) )
			throw std::runtime_error( "compress" );
		const unsigned char* p = static_cast<const unsigned char*>( buf.GetBase() );
		// buf is local, so the written part is copied out before it goes away.
		return Bytes( p, p + buf.GetWritten() );
	}

	// Encodes in a single lzma_code call, which works because the whole input and a large enough
	// output are in memory from the start.
	Bytes XzAlone( const Bytes& raw )
	{
		lzma_options_lzma opt;
		lzma_lzma_preset( &opt, 5 );
		lzma_stream strm = LZMA_STREAM_INIT;
		if ( lzma_alone_encoder( &strm, &opt ) != LZMA_OK ) throw std::runtime_error( "xz encoder" );
		// Half as much again as the input plus 1024 bytes: 4,194,304 bytes of input get 6,292,480
		// of output. There is no second call to drain the rest, so the result has to fit here.
		Bytes out( raw.size() + raw.size() / 2 + 1024 );
		strm.next_in = raw.data();
		strm.avail_in = raw.size();
		strm.next_out = out.data();
		strm.avail_out = out.size();
		// LZMA_FINISH says that no more input follows. The coder answers LZMA_STREAM_END once the
		// whole stream is written; with a full output buffer it would return LZMA_OK, which counts
		// as a failure here.
		if ( lzma_code( &strm, LZMA_FINISH ) != LZMA_STREAM_END ) throw std::runtime_error( "xz encode" );
		// total_out is the number of bytes produced, so the unused tail of the estimate is cut off
		// before the size is used for the ratio.
		out.resize( strm.total_out );
		lzma_end( &strm );
		return out;
	}

	// Decodes into storage the caller has already sized to the unpacked length; out is neither
	// grown nor trimmed.
	void XzDecode( const Bytes& block, Bytes& out )
	{
		lzma_stream strm = LZMA_STREAM_INIT;
		// UINT64_MAX as the memory limit in effect turns the decoder's limit off.
		if ( lzma_alone_decoder( &strm, UINT64_MAX ) != LZMA_OK ) throw std::runtime_error( "xz decoder" );
		strm.next_in = block.data();
		strm.avail_in = block.size();
		strm.next_out = out.data();
		strm.avail_out = out.size();
		lzma_ret r = lzma_code( &strm, LZMA_FINISH );
		// LZMA_OK means the coder made progress without reporting the end of the stream, as can
		// happen when out fills up. Both answers count as success here.
		if ( r != LZMA_STREAM_END && r != LZMA_OK ) throw std::runtime_error( "xz decode" );
		lzma_end( &strm );
	}

	// bytes is the unpacked size for compression and extraction alike, so their rates can be
	// compared. The ratio is packed over unpacked: 1 MiB from 4 MiB gives 0.25, and lower is
	// better.
	void Report( benchmark::State& state, size_t bytes, size_t packed )
	{
		state.SetBytesProcessed( (int64_t) ( state.iterations() * bytes ) );
		state.counters["ratio"] = (double) packed / (double) bytes;
	}
}

static void LzmaCompress_Ours( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	size_t packed = 0;
	for ( auto _ : state )
	{
		// Made inside the loop, so the buffer's own allocations are part of the time, as the
		// output vector is in XzAlone.
		Vantor::AutoBuffer buf( 32 );
		Vantor::Compression::LZMA::Compress( raw.data(), (unsigned) raw.size(), buf, 5, 65536 );
		packed = buf.GetWritten();
	}
	Report( state, raw.size(), packed );
}
BENCHMARK( LzmaCompress_Ours )->Unit( benchmark::kMillisecond )->UseRealTime();

static void LzmaCompress_XzPreset5( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	size_t packed = 0;
	// The time covers encoder setup, the output vector and lzma_end as well as the encoding
	// itself.
	for ( auto _ : state ) packed = XzAlone( raw ).size();
	Report( state, raw.size(), packed );
}
BENCHMARK( LzmaCompress_XzPreset5 )->Unit( benchmark::kMillisecond )->UseRealTime();

static void LzmaExtract_Ours( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	// Static because the library may call this function several times while it settles on an
	// iteration count; the block is packed the first time and kept.
	static const Bytes block = OurBlock( raw );
	Vantor::AutoBuffer buf( 0 );
	for ( auto _ : state )
	{
		// Goes back to the start of the buffer that the passes share, so storage from earlier
		// passes can be used again. LzmaExtract_OursFreshBuffer measures the case without that
		// reuse.
		buf.SetPos( 0 );
		if ( !Vantor::Compression::LZMA::Extract( block.data(), (unsigned) block.size(), buf ) ) state.SkipWithError( "extract" );
	}
	Report( state, raw.size(), block.size() );
}
BENCHMARK( LzmaExtract_Ours )->Unit( benchmark::kMillisecond )->UseRealTime();

static void LzmaExtract_OursFreshBuffer( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	static const Bytes block = OurBlock( raw );
	for ( auto _ : state )
	{
		Vantor::AutoBuffer buf( 32 );
		if ( !Vantor::Compression::LZMA::Extract( block.data(), (unsigned) block.size(), buf ) ) state.SkipWithError( "extract" );
	}
	Report( state, raw.size(), block.size() );
}
BENCHMARK( LzmaExtract_OursFreshBuffer )->Unit( benchmark::kMillisecond )->UseRealTime();

// Gives liblzma the block that LzmaExtract_Ours unpacks, so the two differ in the decoder and not
// in the input.
static void LzmaExtract_XzOfOurBlock( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	static const Bytes block = OurBlock( raw );
	// XzDecode does not grow its output, so it gets the full unpacked size here, outside the timed
	// loop.
	Bytes out( raw.size() );
	for ( auto _ : state ) XzDecode( block, out );
	Report( state, raw.size(), block.size() );
}
BENCHMARK( LzmaExtract_XzOfOurBlock )->Unit( benchmark::kMillisecond )->UseRealTime();

// Same decoder as the benchmark above but a stream from liblzma's encoder, which shows how much
// the stream itself affects decoding speed.
static void LzmaExtract_XzOfXzPreset5( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	static const Bytes block = XzAlone( raw );
	Bytes out( raw.size() );
	for ( auto _ : state ) XzDecode( block, out );
	Report( state, raw.size(), block.size() );
}
BENCHMARK( LzmaExtract_XzOfXzPreset5 )->Unit( benchmark::kMillisecond )->UseRealTime();

static void LzmaExtractToFile_Ours( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	static const Bytes block = OurBlock( raw );
	// One directory serves the whole run and is made before timing starts; the passes all ask for
	// the same file name in it.
	TempDir dir;
	for ( auto _ : state )
		if ( !Vantor::Compression::LZMA::ExtractToFile( block.data(), (unsigned) block.size(), dir.File( "out" ) ) )
			state.SkipWithError( "extract" );
	Report( state, raw.size(), block.size() );
}
BENCHMARK( LzmaExtractToFile_Ours )->Unit( benchmark::kMillisecond )->UseRealTime();

static void FastLzDecode_Text( benchmark::State& state )
{
	const Bytes& raw = TextData();
	// fastlz_compress_level is not told the output size, so the buffer must have room for the
	// worst case beforehand.
	Bytes packed( FASTLZ_BOUND( raw.size() ) );
	// Cut to the returned length, because packed.size() is both the decoder's input length and the
	// packed size in the ratio.
	packed.resize( (size_t) fastlz_compress_level( (int) state.range( 0 ), raw.data(), (int) raw.size(), packed.data() ) );
	Bytes out( raw.size() );
	for ( auto _ : state )
		benchmark::DoNotOptimize( fastlz_decompress( packed.data(), (int) packed.size(), out.data(), (int) out.size() ) );
	Report( state, raw.size(), packed.size() );
}
// The two arguments reach the function as state.range( 0 ) and select FastLZ level 1 or 2.
BENCHMARK( FastLzDecode_Text )->Arg( 1 )->Arg( 2 )->Unit( benchmark::kMillisecond )->UseRealTime();

static void FastLzDecode_Mixed( benchmark::State& state )
{
	const Bytes& raw = Mixed();
	Bytes packed( FASTLZ_BOUND( raw.size() ) );
	packed.resize( (size_t) fastlz_compress_level( 2, raw.data(), (int) raw.size(), packed.data() ) );
	Bytes out( raw.size() );
	for ( auto _ : state )
		benchmark::DoNotOptimize( fastlz_decompress( packed.data(), (int) packed.size(), out.data(), (int) out.size() ) );
	Report( state, raw.size(), packed.size() );
}
BENCHMARK( FastLzDecode_Mixed )->Unit( benchmark::kMillisecond )->UseRealTime();

static void FastLzCompress_Text( benchmark::State& state )
{
	const Bytes& raw = TextData();
	Bytes packed( FASTLZ_BOUND( raw.size() ) );
	int n = 0;
	// The output buffer is reused, so this times the codec without allocation. Input and level
	// stay the same, so the n of the last pass stands for them all.
	for ( auto _ : state ) n = fastlz_compress_level( 2, raw.data(), (int) raw.size(), packed.data() );
	Report( state, raw.size(), (size_t) n );
}
BENCHMARK( FastLzCompress_Text )->Unit( benchmark::kMillisecond )->UseRealTime();

static void FastLzExtract_VantorGrowing( benchmark::State& state )
{
	// Vantor::Compression::FastLZ::Extract into an empty buffer: the output
	// grows in steps of a fifth, decoding again after each.
	const Bytes& raw = TextData();
	Vantor::AutoBuffer packed( 32 );
	Vantor::Compression::FastLZ::Compress( raw.data(), (unsigned) raw.size(), packed );
	for ( auto _ : state )
	{
		// A new empty buffer per pass; one kept from the pass before could already be large enough
		// and hide the cost of growing.
		Vantor::AutoBuffer out( 0 );
		if ( !Vantor::Compression::FastLZ::Extract( packed.GetBase(), packed.GetWritten(), out ) ) state.SkipWithError( "extract" );
	}
	Report( state, raw.size(), packed.GetWritten() );
}
BENCHMARK( FastLzExtract_VantorGrowing )->Unit( benchmark::kMillisecond )->UseRealTime();
