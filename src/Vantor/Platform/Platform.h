#pragma once

#include "Vantor/Common.h"

#include <string>
#include <vector>

namespace Vantor
{
	namespace Platform
	{
		VANTOR_EXPORT std::string LastError();
		VANTOR_EXPORT std::string FormatSystemError( int iCode );

		VANTOR_EXPORT std::string FullProgramName();
		VANTOR_EXPORT std::string ProgramName();
		VANTOR_EXPORT std::string ProgramFolder();
		// "<UNKNOWN>" when the effective user has no entry.
		VANTOR_EXPORT std::string CurrentUserName();

		VANTOR_EXPORT int DesktopWidth();
		VANTOR_EXPORT int DesktopHeight();

		VANTOR_EXPORT std::string PlatformName();
		VANTOR_EXPORT std::string PlatformNameShort();
		VANTOR_EXPORT std::string Architecture();

		VANTOR_EXPORT std::string TemporaryDir();
		// Creates a new empty file with a unique name and returns its path;
		// empty when no file could be created.
		VANTOR_EXPORT std::string TemporaryFilename();
		// Empty when the working directory cannot be read.
		VANTOR_EXPORT std::string CurrentDir();

		VANTOR_EXPORT void Sleep( unsigned int iMilliseconds );
		// Milliseconds since the start of the second of the first call.
		VANTOR_EXPORT uint64_t GetMilliseconds();

		VANTOR_EXPORT bool IsKeyPressed();
		VANTOR_EXPORT int GetKeyChar();

		VANTOR_EXPORT void LibraryClose( void* pHandle );

		// Starts the browser on the URL; the new process's id, or -1.
		int OpenUrl( const std::string& strUrl );
		// Starts the program without arguments; with bWait waits for that child
		// and returns its id. -1 when no process could be created.
		int StartProcess( const std::string& strPath, bool bWait );

		// Message-box and debugger-output hooks; nothing on this platform.
		int Popup( const std::string& strTitle, const std::string& strText );
		void DebuggerOutput( const char* strText );

		// Lists the folder part of the mask, taking the entries whose names
		// match its last component; returns the number of names appended.
		int ListFolder( std::vector<std::string>* pFiles, std::vector<std::string>* pFolders,
						const std::string& strMask, bool bIncludeDots );

		// Characters typed on the console, 0 when none; none on this platform.
		VANTOR_EXPORT int Plat_GetConsoleCharNonBlocking();
	}
}
