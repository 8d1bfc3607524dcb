// JSON text into the data tree and back, against RapidJSON's own DOM parse and
// write of the same document.

#include "Vantor/Data/Json.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

namespace
{
	// About 2 MB of script-like data: records with names, flags, numbers, lists.
	const std::string& Document()
	{
		// The lambda runs once, on first use. The seed is fixed, so one build gets the same
		// document on every run. Several rng() calls share one expression below, and C++ leaves
		// their order open, so another compiler may place the values differently.
		static const std::string doc = [] {
			std::mt19937 rng( 5 );
			std::string s = "{\"items\":[";
			for ( int i = 0; i < 12000; i++ )
			{
				// The comma goes before each record except the first, which keeps the array free
				// of a trailing comma.
				if ( i ) s += ",";
				// The score is a whole number divided by 100.0, and std::to_string prints six
				// decimals: 12345 becomes 123.450000. Together with the text, flags, list, nested
				// object and null, a record covers the JSON value types.
				s += "{\"id\":" + std::to_string( rng() % 100000 ) + ",\"name\":\"item number " + std::to_string( i ) +
					 "\",\"enabled\":" + ( rng() % 2 ? "true" : "false" ) + ",\"score\":" + std::to_string( ( rng() % 100000 ) / 100.0 ) +
					 ",\"tags\":[\"a\",\"bb\",\"ccc\"],\"pos\":{\"x\":" + std::to_string( rng() % 1000 ) +
					 ",\"y\":" + std::to_string( rng() % 1000 ) + ",\"z\":null}}";
			}
			s += "],\"title\":\"benchmark\",\"version\":3}";
			return s;
		}();
		return doc;
	}
}

static void Json_TreeImportExport( benchmark::State& state )
{
	const std::string& doc = Document();
	for ( auto _ : state )
	{
		// The tree lives for one pass, so building and destroying it are both in the measured
		// time.
		Vantor::Data::Tree tree;
		Vantor::Data::Json::Import( tree, doc.c_str() );
		std::string out;
		Vantor::Data::Json::Export( tree, out, false );
		benchmark::DoNotOptimize( out.data() );
	}
	// The document's size is counted once per pass although it is both read and written, so the
	// rate is that of the round trip.
	state.SetBytesProcessed( (int64_t) ( state.iterations() * doc.size() ) );
}
BENCHMARK( Json_TreeImportExport )->Unit( benchmark::kMillisecond )->UseRealTime();

static void Json_RapidJsonDomParseWrite( benchmark::State& state )
{
	const std::string& doc = Document();
	for ( auto _ : state )
	{
		rapidjson::Document d;
		// The iterative flag keeps nested values off the native call stack. The other two accept
		// comments and trailing commas, which this document does not contain, so they add checks
		// and no extra content. Json_ReaderOnly uses the same flags; keep them equal, or its share
		// of the time means nothing.
		d.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>( doc.c_str() );
		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> w( sb );
		d.Accept( w );
		// Copied into a std::string so that this side ends with the same kind of result as Export
		// in Json_TreeImportExport.
		std::string out( sb.GetString(), sb.GetSize() );
		benchmark::DoNotOptimize( out.data() );
	}
	state.SetBytesProcessed( (int64_t) ( state.iterations() * doc.size() ) );
}
BENCHMARK( Json_RapidJsonDomParseWrite )->Unit( benchmark::kMillisecond )->UseRealTime();

static void Json_TreeImportOnly( benchmark::State& state )
{
	const std::string& doc = Document();
	for ( auto _ : state )
	{
		Vantor::Data::Tree tree;
		Vantor::Data::Json::Import( tree, doc.c_str() );
		// Passing the address makes the tree count as used, so the compiler cannot drop the work
		// as having no effect.
		benchmark::DoNotOptimize( &tree );
	}
	state.SetBytesProcessed( (int64_t) ( state.iterations() * doc.size() ) );
}
BENCHMARK( Json_TreeImportOnly )->Unit( benchmark::kMillisecond )->UseRealTime();

static void Json_TreeExportOnly( benchmark::State& state )
{
	Vantor::Data::Tree tree;
	// Imported once before the loop, so the passes time the export alone. No byte count is set, so
	// the report shows time without a rate.
	Vantor::Data::Json::Import( tree, Document().c_str() );
	for ( auto _ : state )
	{
		std::string out;
		Vantor::Data::Json::Export( tree, out, false );
		benchmark::DoNotOptimize( out.data() );
	}
}
BENCHMARK( Json_TreeExportOnly )->Unit( benchmark::kMillisecond )->UseRealTime();

// The reader alone, with a handler that keeps nothing: the share of both sides
// above that goes to the parse itself.
static void Json_ReaderOnly( benchmark::State& state )
{
	const std::string& doc = Document();
	for ( auto _ : state )
	{
		// The base handler's callbacks accept each event and store nothing, so the parse runs
		// through to the end without building a DOM.
		rapidjson::BaseReaderHandler<> handler;
		rapidjson::Reader reader;
		rapidjson::StringStream stream( doc.c_str() );
		reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>( stream, handler );
		benchmark::DoNotOptimize( &reader );
	}
	state.SetBytesProcessed( (int64_t) ( state.iterations() * doc.size() ) );
}
BENCHMARK( Json_ReaderOnly )->Unit( benchmark::kMillisecond )->UseRealTime();

// A tree of the document's shape made with the typed adders and destroyed,
// without any JSON.
static void Tree_BuildAndDestroy( benchmark::State& state )
{
	for ( auto _ : state )
	{
		Vantor::Data::Tree tree;
		// AddChild returns a reference to the new node. In this function no such reference is used
		// after its parent gets another child, so the code does not depend on nodes staying in
		// place as a parent grows. Keep that order when adding fields.
		Vantor::Data::Tree& items = tree.AddChild();
		items.m_strName = "items";
		for ( int i = 0; i < 12000; i++ )
		{
			Vantor::Data::Tree& item = items.AddChild();
			// The values come from the loop index instead of a random generator, so generator time
			// does not mix with the tree's.
			item.AddChildDouble( "id", i );
			item.AddChildString( "name", "item number " + std::to_string( i ) );
			item.AddChildBool( "enabled", i % 2 );
			item.AddChildDouble( "score", i / 100.0 );
			Vantor::Data::Tree& tags = item.AddChild();
			tags.m_strName = "tags";
			tags.AddChildString( "", "a" );
			tags.AddChildString( "", "bb" );
			tags.AddChildString( "", "ccc" );
			Vantor::Data::Tree& pos = item.AddChild();
			pos.m_strName = "pos";
			pos.AddChildDouble( "x", i % 1000 );
			// The different divisors let x and y drift apart: i = 1500 gives 500 and 503.
			pos.AddChildDouble( "y", i % 997 );
			Vantor::Data::Tree& z = pos.AddChild();
			z.m_strName = "z";
			// The type is set directly on a plain child, giving the counterpart of "z":null in the
			// JSON document.
			z.m_iType = Vantor::Data::Types::Null;
		}
		tree.AddChildString( "title", "benchmark" );
		tree.AddChildDouble( "version", 3 );
		benchmark::DoNotOptimize( &tree );
	}
}
BENCHMARK( Tree_BuildAndDestroy )->Unit( benchmark::kMillisecond )->UseRealTime();
