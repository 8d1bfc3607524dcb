#pragma once

#include "Vantor/Common.h"

#include <string>
#include <vector>

namespace Vantor
{
	class Buffer;

	// The direct file-system layer. Paths are used as given; '/' separates.
	// Failures are reported only through results.
	namespace File
	{
		typedef std::vector<std::string> List;

		bool Exists( const std::string& strPath );
		bool IsFolder( const std::string& strPath );
		// 0 when the file cannot be examined.
		unsigned int Size( const std::string& strPath );

		// Appends the whole file at the buffer's position.
		bool ReadToBuffer( const std::string& strPath, Buffer& buffer );
		bool ReadToString( const std::string& strPath, std::string& strOut );

		// True only when the file was opened and every byte reached it.
		bool WriteFromBuffer( const std::string& strPath, const Buffer& buffer );
		bool WriteText( const std::string& strPath, const std::string& strText );
		bool AppendText( const std::string& strPath, const std::string& strText );
		bool CopyFile( const std::string& strFrom, const std::string& strTo );
		bool RemoveFile( const std::string& strPath );

		bool CreateFolder( const std::string& strPath, bool bRecursive = true );
		// Symbolic links inside the folder are removed, never followed.
		bool RemoveFolder( const std::string& strPath, bool bRecursive = true );

		// Lists the folder of the mask (for example "dir/*.txt"); returns the
		// number of names appended.
		int Find( List* pFiles, List* pFolders, const std::string& strMask, bool bIncludeDots = false );
		// Files below the folder, as paths relative to it; the list's size.
		int CollectFiles( const std::string& strPath, List& outList, bool bRecursive = true );

		// CRC-32 of the whole file; 0 when it cannot be read.
		unsigned int FileCRC( const std::string& strPath );

		// TMPDIR, then TEMP, then "/tmp"; no trailing '/'.
		VANTOR_EXPORT std::string GetTempDir();
		// Creates a new empty file with a unique name in GetTempDir and returns
		// its path; empty when none could be created.
		VANTOR_EXPORT std::string GetTempFilename();
	}
}
