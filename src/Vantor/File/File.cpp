#include "Vantor/File/File.h"

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Hasher/Hasher.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/String/String.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Vantor
{
	namespace File
	{
		namespace
		{
			// Owns one open stream and closes it on whichever path leaves the scope. Close clears
			// the pointer before calling fclose, so the destructor cannot close the same stream
			// twice; it must be called at most once, with a stream still held.
			struct FileCloser
			{
				FILE* m_pFile;
				explicit FileCloser( FILE* f ) : m_pFile( f ) {}
				~FileCloser()
				{
					if ( m_pFile ) fclose( m_pFile );
				}
				// Closes now; false when buffered data could not be written.
				bool Close()
				{
					FILE* f = m_pFile;
					m_pFile = nullptr;
					return fclose( f ) == 0;
				}
			};

			bool WriteAll( const std::string& strPath, const char* strMode, const void* pData, size_t iLength )
			{
				FILE* f = fopen( strPath.c_str(), strMode );
				if ( !f ) return false;
				FileCloser closer( f );

				// A zero length skips fwrite but still leaves a created file, emptied in the "w"
				// modes.
				if ( iLength > 0 && fwrite( pData, 1, iLength, f ) != iLength ) return false;
				if ( fflush( f ) != 0 ) return false;
				// The result of fclose counts too, since a write error may surface only there.
				return closer.Close();
			}
		}

		bool Exists( const std::string& strPath )
		{
			struct stat st;
			return stat( strPath.c_str(), &st ) == 0;
		}

		bool IsFolder( const std::string& strPath )
		{
			struct stat st;
			return stat( strPath.c_str(), &st ) == 0 && S_ISDIR( st.st_mode );
		}

		unsigned int Size( const std::string& strPath )
		{
			struct stat st;
			if ( stat( strPath.c_str(), &st ) != 0 ) return 0;
			return (unsigned int) st.st_size;
		}

		bool ReadToBuffer( const std::string& strPath, Buffer& buffer )
		{
			FILE* f = fopen( strPath.c_str(), "rb" );
			if ( !f ) return false;
			FileCloser closer( f );

			if ( fseeko( f, 0, SEEK_END ) != 0 ) return false;
			off_t iEnd = ftello( f );
			// Sizes are 32-bit: larger files are not read.
			if ( iEnd < 0 || (uint64_t) iEnd > 0xFFFFFFFFull ) return false;
			unsigned int iSize = (unsigned int) iEnd;

			// The file lands after the current position: at position 10, a 100-byte file needs 110
			// bytes, and both position and written length end at 110. The sum is taken in 64 bits
			// so that it cannot wrap before the limit is tested.
			uint64_t iNeed = (uint64_t) buffer.GetPos() + iSize;
			if ( iNeed > 0xFFFFFFFFull ) return false;
			if ( !buffer.EnsureCapacity( (unsigned int) iNeed ) ) return false;

			if ( fseeko( f, 0, SEEK_SET ) != 0 ) return false;
			// A short read is a failure; the buffer's position and length stay.
			if ( iSize > 0 && fread( buffer.GetCurrent(), 1, iSize, f ) != iSize ) return false;

			buffer.SetWritten( (unsigned int) iNeed );
			buffer.SetPos( (unsigned int) iNeed );
			return true;
		}

		bool ReadToString( const std::string& strPath, std::string& strOut )
		{
			FILE* f = fopen( strPath.c_str(), "r" );
			if ( !f ) return false;
			FileCloser closer( f );

			// Text collects in a local string and is swapped in only at the end, so a failed read
			// leaves strOut as it was.
			std::string str;
			char buf[65536];
			size_t n;
			while ( ( n = fread( buf, 1, sizeof( buf ), f ) ) > 0 )
				str.append( buf, n );
			// fread returns 0 both at the end of the file and on an error; ferror tells them
			// apart.
			if ( ferror( f ) ) return false;

			strOut.swap( str );
			return true;
		}

		bool WriteFromBuffer( const std::string& strPath, const Buffer& buffer )
		{
			unsigned int iLength = std::min( buffer.GetWritten(), buffer.GetSize() );
			return WriteAll( strPath, "wb", buffer.GetBase( 0 ), iLength );
		}

		bool WriteText( const std::string& strPath, const std::string& strText )
		{
			return WriteAll( strPath, "w", strText.data(), strText.length() );
		}

		bool AppendText( const std::string& strPath, const std::string& strText )
		{
			return WriteAll( strPath, "a", strText.data(), strText.length() );
		}

		bool CopyFile( const std::string& strFrom, const std::string& strTo )
		{
			FILE* in = fopen( strFrom.c_str(), "rb" );
			if ( !in ) return false;
			FileCloser inCloser( in );

			// A target naming the source itself (the same path, another
			// spelling, a link) would be emptied by opening it for writing.
			struct stat from, to;
			// Device and inode together identify a file whatever its path. When the target does
			// not exist yet, stat fails and the copy goes ahead.
			if ( fstat( fileno( in ), &from ) == 0 && stat( strTo.c_str(), &to ) == 0 && from.st_dev == to.st_dev &&
				 from.st_ino == to.st_ino )
				return false;

			FILE* out = fopen( strTo.c_str(), "wb" );
			if ( !out ) return false;
			FileCloser outCloser( out );

			char buf[65536];
			size_t n;
			while ( ( n = fread( buf, 1, sizeof( buf ), in ) ) > 0 )
			{
				if ( fwrite( buf, 1, n, out ) != n ) return false;
			}
			if ( ferror( in ) ) return false;
			if ( fflush( out ) != 0 ) return false;
			return outCloser.Close();
		}

		bool RemoveFile( const std::string& strPath )
		{
			return unlink( strPath.c_str() ) == 0;
		}

		bool CreateFolder( const std::string& strPath, bool bRecursive )
		{
			std::string str = strPath;
			std::replace( str.begin(), str.end(), '\\', '/' );

			if ( str.empty() ) return false;
			// An existing folder counts as failure: true means that this call created it.
			if ( IsFolder( str ) ) return false;

			if ( bRecursive )
			{
				std::string strParent = String::ParentFolder( str );
				// The result is ignored because a parent that already exists also gives false. If
				// the parent is really missing, the mkdir below fails and reports it.
				if ( !strParent.empty() ) CreateFolder( strParent, true );
			}

			return mkdir( str.c_str(), 0777 ) == 0;
		}

		bool RemoveFolder( const std::string& strPath, bool bRecursive )
		{
			// A real folder only: a link to a folder is not removed through.
			struct stat st;
			if ( lstat( strPath.c_str(), &st ) != 0 || !S_ISDIR( st.st_mode ) ) return false;

			// A folder that is still there afterwards is a failure.
			if ( !bRecursive ) return rmdir( strPath.c_str() ) == 0;

			// rmdir accepts only an empty folder, so the files go first, then the subfolders, then
			// the folder itself. The first failure stops the work, leaving what was already
			// removed gone.
			List files, folders;
			Find( &files, &folders, strPath + "/*", false );

			for ( const std::string& strName : files )
			{
				if ( unlink( ( strPath + "/" + strName ).c_str() ) != 0 ) return false;
			}

			for ( const std::string& strName : folders )
			{
				std::string strChild = strPath + "/" + strName;
				// A symbolic link to a folder is listed as a folder; the link
				// itself is removed and its target left alone.
				if ( lstat( strChild.c_str(), &st ) == 0 && S_ISLNK( st.st_mode ) )
				{
					if ( unlink( strChild.c_str() ) != 0 ) return false;
					continue;
				}
				if ( !RemoveFolder( strChild, true ) ) return false;
			}

			return rmdir( strPath.c_str() ) == 0;
		}

		int Find( List* pFiles, List* pFolders, const std::string& strMask, bool bIncludeDots )
		{
			return Platform::ListFolder( pFiles, pFolders, strMask, bIncludeDots );
		}

		// Each level gathers its subfolder's entries in a separate list and puts the folder name
		// in front. A file c.txt in a/b comes back as "b/c.txt" from a, then as "a/b/c.txt" from
		// the level above. Entries already in outList stay and are included in the returned size.
		int CollectFiles( const std::string& strPath, List& outList, bool bRecursive )
		{
			List files, folders;
			Find( &files, &folders, strPath + "/*", false );

			for ( const std::string& strName : files )
				outList.push_back( strName );

			if ( bRecursive )
			{
				for ( const std::string& strFolder : folders )
				{
					List sub;
					CollectFiles( strPath + "/" + strFolder, sub, true );
					for ( const std::string& strEntry : sub )
						outList.push_back( strFolder + "/" + strEntry );
				}
			}

			return (int) outList.size();
		}

		unsigned int FileCRC( const std::string& strPath )
		{
			AutoBuffer buffer( 0 );
			// An empty file also has the CRC 0, so 0 alone does not prove that the read failed.
			if ( !ReadToBuffer( strPath, buffer ) ) return 0;
			return Hasher::CRC32::Easy( buffer.GetBase( 0 ), buffer.GetWritten(), 0 );
		}

		std::string GetTempDir()
		{
			const char* strVars[] = { "TMPDIR", "TEMP" };
			std::string str;
			for ( const char* strVar : strVars )
			{
				const char* strValue = getenv( strVar );
				// A variable that is set but empty is passed over like an unset one.
				if ( strValue && *strValue )
				{
					str = strValue;
					break;
				}
			}
			if ( str.empty() ) str = "/tmp";

			std::replace( str.begin(), str.end(), '\\', '/' );
			// Trailing separators go; a leading one (the root) stays.
			String::TrimRight( str, "/" );
			// A value of "/" is trimmed to nothing, so the root is put back here.
			if ( str.empty() ) str = "/";
			return str;
		}

		std::string GetTempFilename()
		{
			std::string strDir = GetTempDir();
			// The root is replaced by an empty prefix to avoid a path starting with "//". mkstemp
			// overwrites the six X characters in place, so it needs this writable string.
			std::string strTemplate = ( strDir == "/" ? std::string() : strDir ) + "/fileXXXXXX";
			int fd = mkstemp( &strTemplate[0] );
			if ( fd < 0 ) return std::string();
			close( fd );
			return strTemplate;
		}
	}
}
