/*
 * Cuts and rewrites path texts purely as strings, without asking the file system. File and folder
 * names are cut at the position LastSeparator finds, extensions at the last dot. The void
 * functions edit their argument, the others return a new string.
 */
#include "Vantor/String/String.h"

#include <algorithm>

namespace Vantor
{
	namespace String
	{
		// The last separator: '/' is searched first, a backslash only when there
		// is no '/'.
		static size_t LastSeparator( const std::string& str )
		{
			size_t i = str.rfind( '/' );
			if ( i == std::string::npos ) i = str.rfind( '\\' );
			return i;
		}

		void FixSlashes( std::string& strPath )
		{
			// Backslashes are converted first so that the trim and the replacement see them too:
			// "\a\b\" becomes "a/b".
			std::replace( strPath.begin(), strPath.end(), '\\', '/' );
			Trim( strPath, "/" );
			ReplaceAll( strPath, "//", "/" );
		}

		void ToBackslashes( std::string& strPath )
		{
			std::replace( strPath.begin(), strPath.end(), '/', '\\' );
		}

		void FileFromPath( std::string& strPath )
		{
			size_t i = LastSeparator( strPath );
			if ( i == std::string::npos ) return;
			strPath.erase( 0, i + 1 );
		}

		void PathFromFilename( std::string& strPath )
		{
			size_t i = LastSeparator( strPath );
			if ( i == std::string::npos )
			{
				strPath.clear();
				return;
			}
			// The separator stays on the folder: "a/b.txt" gives "a/".
			strPath.erase( i + 1 );
		}

		std::string FileExtension( const std::string& strName )
		{
			size_t i = strName.rfind( '.' );
			if ( i == std::string::npos ) return std::string();
			return strName.substr( i + 1 );
		}

		void StripExtension( std::string& strName )
		{
			size_t i = strName.rfind( '.' );
			if ( i == std::string::npos ) return;
			strName.erase( i );
		}

		std::string ParentFolder( const std::string& strPath )
		{
			std::string str = strPath;
			// Trailing separators go first, so "a/b/" and "a/b" both give "a".
			TrimRight( str, "/\\" );
			size_t i = LastSeparator( str );
			if ( i == std::string::npos ) return std::string();
			return str.substr( 0, i );
		}

		std::string FolderName( const std::string& strPath )
		{
			std::string str = strPath;
			// "a/b/c.txt" shrinks to "a/b/", then "a/b", and yields "b".
			PathFromFilename( str );
			TrimRight( str, "/\\" );
			size_t i = LastSeparator( str );
			if ( i == std::string::npos ) return std::string();
			return str.substr( i + 1 );
		}
	}
}
