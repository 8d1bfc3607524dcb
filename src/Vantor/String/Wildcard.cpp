#include "Vantor/String/String.h"

// '*' matches any run of bytes (also none), '?' exactly one byte, any other
// byte itself. Backtracks only to the most recent '*'.
int wildcmp( const char* pattern, const char* text )
{
	const char* cp = nullptr;
	const char* mp = nullptr;

	while ( *text && *pattern != '*' )
	{
		if ( *pattern != *text && *pattern != '?' ) return 0;
		pattern++;
		text++;
	}

	while ( *text )
	{
		if ( *pattern == '*' )
		{
			if ( !*++pattern ) return 1;
			mp = pattern;
			cp = text + 1;
		}
		else if ( *pattern == *text || *pattern == '?' )
		{
			pattern++;
			text++;
		}
		else
		{
			pattern = mp;
			text = cp++;
		}
	}

	while ( *pattern == '*' )
		pattern++;

	return !*pattern;
}

bool globber( const char* pattern, const char* text )
{
	return wildcmp( pattern, text ) != 0;
}
