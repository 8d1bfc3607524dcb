// Reads foyer.so's dynamic symbol table (nm from binutils, demangled) and
// compares the defined symbols with the expected export lists.

#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../support/RunCommand.h"

namespace
{
	// Symbols that instrumented builds add on their own.
	bool IsToolchainSymbol( const std::string& name )
	{
		static const char* const prefixes[] = { "__asan", "__odr_asan", "__tsan", "__ubsan", "__sanitizer", "__lsan" };
		for ( const char* p : prefixes )
		{
			if ( name.compare( 0, strlen( p ), p ) == 0 ) return true;
		}
		return false;
	}

	std::set<std::string> ModuleExports()
	{
		std::set<std::string> names;
		int status = 0;
		std::string out = RunCommand( std::string( "nm -D --defined-only -C '" ) + FOYER_MODULE_PATH + "'", &status );
		EXPECT_EQ( status, 0 ) << "nm failed on " << FOYER_MODULE_PATH;

		std::istringstream in( out );
		std::string line;
		while ( std::getline( in, line ) )
		{
			// "<value> <type> <name>"; version nodes are absolute symbols.
			size_t a = line.find( ' ' );
			if ( a == std::string::npos || a + 3 > line.size() ) continue;
			char type = line[a + 1];
			std::string name = line.substr( a + 3 );
			if ( type == 'A' || IsToolchainSymbol( name ) ) continue;
			names.insert( name );
		}
		return names;
	}

	std::set<std::string> ExpectedExports()
	{
		std::set<std::string> names;
		DIR* d = opendir( EXPECTED_EXPORTS_DIR );
		EXPECT_NE( d, nullptr );
		if ( !d ) return names;
		while ( dirent* e = readdir( d ) )
		{
			std::string file = e->d_name;
			if ( file.size() < 4 || file.compare( file.size() - 4, 4, ".txt" ) != 0 ) continue;
			std::ifstream f( std::string( EXPECTED_EXPORTS_DIR ) + "/" + file );
			std::string line;
			while ( std::getline( f, line ) )
			{
				if ( line.empty() || line[0] == '#' ) continue;
				names.insert( line );
			}
		}
		closedir( d );
		return names;
	}
}

TEST( ModuleExports, ExactlyTheExpectedSet )
{
	const std::set<std::string> actual = ModuleExports();
	const std::set<std::string> expected = ExpectedExports();
	ASSERT_FALSE( actual.empty() );

	std::string missing, extra;
	for ( const std::string& n : expected )
	{
		if ( !actual.count( n ) ) missing += "  " + n + "\n";
	}
	for ( const std::string& n : actual )
	{
		if ( !expected.count( n ) ) extra += "  " + n + "\n";
	}
	EXPECT_TRUE( missing.empty() ) << "expected but not exported:\n" << missing;
	EXPECT_TRUE( extra.empty() ) << "exported but not expected:\n" << extra;
}

TEST( ModuleExports, InternalReferencesAreBoundInsideTheModule )
{
	// The module's references to its own exported functions and data must not
	// go through the dynamic symbol table, or another library of the process
	// defining the same names could take them over.
	int status = 0;
	std::string relocs = RunCommand( std::string( "readelf -W -r '" ) + FOYER_MODULE_PATH + "'", &status );
	ASSERT_EQ( status, 0 );

	// No dynamic relocation may name one of the module's own exported
	// symbols.
	std::set<std::string> mangled;
	std::string defs = RunCommand( std::string( "nm -D --defined-only '" ) + FOYER_MODULE_PATH + "'", &status );
	std::istringstream in( defs );
	std::string line;
	while ( std::getline( in, line ) )
	{
		size_t a = line.find( ' ' );
		if ( a == std::string::npos || a + 3 > line.size() ) continue;
		char type = line[a + 1];
		if ( type != 'A' ) mangled.insert( line.substr( a + 3 ) );
	}

	std::string bound;
	std::istringstream r( relocs );
	while ( std::getline( r, line ) )
	{
		// "<offset> <info> R_X86_64_<kind> <value> <symbol>[@version] + <addend>"
		std::istringstream fields( line );
		std::string offset, info, type, value, symbol;
		fields >> offset >> info >> type >> value >> symbol;
		if ( type.compare( 0, 9, "R_X86_64_" ) != 0 || symbol.empty() ) continue;
		symbol = symbol.substr( 0, symbol.find( '@' ) );
		if ( mangled.count( symbol ) ) bound += "  " + type + " " + symbol + "\n";
	}
	EXPECT_TRUE( bound.empty() ) << "references resolved through the symbol table:\n" << bound;
}
