// Runs a shell command of the test's own making and returns what it printed
// on standard output. exitStatus, when given, receives its exit status (-1
// when it could not be run or did not exit normally).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

inline std::string RunCommand( const std::string& cmd, int* exitStatus = nullptr )
{
	std::string out;
	if ( exitStatus ) *exitStatus = -1;
	FILE* p = popen( cmd.c_str(), "r" );
	if ( !p ) return out;
	char buf[4096];
	size_t n;
	while ( ( n = fread( buf, 1, sizeof( buf ), p ) ) > 0 )
		out.append( buf, n );
	const int status = pclose( p );
	if ( exitStatus && status != -1 && WIFEXITED( status ) ) *exitStatus = WEXITSTATUS( status );
	return out;
}
