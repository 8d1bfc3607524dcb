#pragma once

// Small helpers shared by the compression tests: files, sample data, commands
// (and the tests' temporary folder).

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../support/TempDir.h"

namespace testdata
{
	using Bytes = std::vector<unsigned char>;

	inline Bytes ReadFile( const std::string& path )
	{
		std::ifstream in( path, std::ios::binary );
		return Bytes( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
	}

	inline bool WriteFile( const std::string& path, const Bytes& data )
	{
		std::ofstream out( path, std::ios::binary | std::ios::trunc );
		out.write( reinterpret_cast<const char*>( data.data() ), (std::streamsize) data.size() );
		return (bool) out;
	}

	inline bool FileExists( const std::string& path )
	{
		struct stat st;
		return stat( path.c_str(), &st ) == 0;
	}

	// Caps the size of files this process writes, as a full disk would, until
	// it goes out of scope; a write past the cap fails instead of raising
	// SIGXFSZ.
	class FileSizeLimit
	{
	public:
		explicit FileSizeLimit( rlim_t bytes )
		{
			if ( getrlimit( RLIMIT_FSIZE, &m_Old ) != 0 ) return;
			m_OldHandler = signal( SIGXFSZ, SIG_IGN );
			struct rlimit limited = m_Old;
			limited.rlim_cur = bytes;
			m_bActive = setrlimit( RLIMIT_FSIZE, &limited ) == 0;
		}
		~FileSizeLimit()
		{
			if ( m_bActive ) setrlimit( RLIMIT_FSIZE, &m_Old );
			if ( m_OldHandler != SIG_ERR ) signal( SIGXFSZ, m_OldHandler );
		}
		FileSizeLimit( const FileSizeLimit& ) = delete;
		FileSizeLimit& operator=( const FileSizeLimit& ) = delete;

		bool Active() const { return m_bActive; }

	private:
		struct rlimit m_Old = {};
		sighandler_t m_OldHandler = SIG_ERR;
		bool m_bActive = false;
	};

	inline Bytes FromText( const std::string& s ) { return Bytes( s.begin(), s.end() ); }

	inline Bytes Random( size_t n, uint32_t seed )
	{
		std::mt19937 rng( seed );
		Bytes b( n );
		for ( auto& c : b ) c = (unsigned char) rng();
		return b;
	}

	// Text-like bytes: words from a small vocabulary with numbers mixed in.
	inline Bytes Text( size_t n, uint32_t seed )
	{
		static const char* words[] = { "menu", "panel", "the", "script", "addon", "workshop", "frame", "server",
									   "lua", "of", "and", "download", "texture", "button", "\n", "{", "}", "=" };
		std::mt19937 rng( seed );
		std::string s;
		while ( s.size() < n )
		{
			s += words[rng() % ( sizeof( words ) / sizeof( words[0] ) )];
			s += ( rng() % 7 == 0 ) ? std::to_string( rng() % 1000 ) : " ";
		}
		s.resize( n );
		return FromText( s );
	}

	// Text with stretches of binary records in between.
	inline Bytes Mixed( size_t n, uint32_t seed )
	{
		Bytes out;
		std::mt19937 rng( seed );
		while ( out.size() < n )
		{
			Bytes part = ( rng() % 3 == 0 ) ? Random( 4096, rng() ) : Text( 16384, rng() );
			if ( rng() % 4 == 0 )
				for ( size_t i = 0; i < part.size(); i++ ) part[i] = (unsigned char) ( i % 16 == 0 ? rng() : i / 64 );
			out.insert( out.end(), part.begin(), part.end() );
		}
		out.resize( n );
		return out;
	}

	// Runs a shell command; true when it exited with status 0.
	inline bool Run( const std::string& cmd )
	{
		int status = std::system( cmd.c_str() );
		return status != -1 && WIFEXITED( status ) && WEXITSTATUS( status ) == 0;
	}
}
