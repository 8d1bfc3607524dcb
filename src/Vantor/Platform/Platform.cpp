/*
 * Answers system questions and runs system services for the library on Linux: names and folders,
 * time, keyboard input, child processes and folder listing. Most functions stand alone. OpenUrl
 * and StartProcess share Spawn, and ListFolder is the base of the file layer's searches. Some
 * answers, such as the desktop size and the architecture, are fixed values.
 */
#include "Vantor/Platform/Platform.h"

#include "Vantor/String/String.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <libgen.h>
#include <pwd.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Vantor
{
	namespace Platform
	{
		std::string LastError()
		{
			// errno must be read before other library calls, which may overwrite it.
			return FormatSystemError( errno );
		}

		std::string FormatSystemError( int iCode )
		{
			char buf[256];
			// GNU strerror_r: the text may or may not be in buf.
			const char* str = strerror_r( iCode, buf, sizeof( buf ) );
			return str ? str : "";
		}

		std::string FullProgramName()
		{
			return program_invocation_name ? program_invocation_name : "";
		}

		std::string ProgramName()
		{
			return program_invocation_short_name ? program_invocation_short_name : "";
		}

		std::string ProgramFolder()
		{
			std::string str = FullProgramName();
			String::PathFromFilename( str );
			return str;
		}

		std::string CurrentUserName()
		{
			struct passwd pw;
			struct passwd* pResult = nullptr;
			char buf[4096];
			// A user without an entry gives a return value of 0 with pResult null, so both are
			// tested. The name points into buf and is copied into the returned string before buf
			// goes away.
			if ( getpwuid_r( geteuid(), &pw, buf, sizeof( buf ), &pResult ) != 0 || !pResult || !pResult->pw_name )
				return "<UNKNOWN>";
			return pResult->pw_name;
		}

		int DesktopWidth()
		{
			return 800;
		}

		int DesktopHeight()
		{
			return 600;
		}

		std::string PlatformName()
		{
			return "linux";
		}

		std::string PlatformNameShort()
		{
			return "LIN";
		}

		std::string Architecture()
		{
			return "x86_64";
		}

		std::string TemporaryDir()
		{
			return "/tmp";
		}

		std::string TemporaryFilename()
		{
			// The file is created here (mkstemp), so nobody can take the name
			// between naming and use.
			std::string strTemplate = TemporaryDir() + "/fileXXXXXX";
			// mkstemp replaces the X characters in the string itself. Closing the descriptor
			// leaves the empty file in place for the caller.
			int fd = mkstemp( &strTemplate[0] );
			if ( fd < 0 ) return std::string();
			close( fd );
			String::ReplaceAll( strTemplate, "\\", "/" );
			return strTemplate;
		}

		std::string CurrentDir()
		{
			char buf[4096];
			if ( !getcwd( buf, sizeof( buf ) ) ) return std::string();
			return buf;
		}

		void Sleep( unsigned int iMilliseconds )
		{
			struct timespec ts;
			ts.tv_sec = iMilliseconds / 1000;
			// 2500 ms becomes 2 seconds and 500,000,000 ns; the nanosecond part must stay below
			// one billion.
			ts.tv_nsec = (long) ( iMilliseconds % 1000 ) * 1000000L;
			// When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so
			// the next round sleeps only for the rest.
			while ( nanosleep( &ts, &ts ) != 0 && errno == EINTR )
			{
			}
		}

		uint64_t GetMilliseconds()
		{
			static time_t s_StartSecond = 0;

			struct timeval tv;
			gettimeofday( &tv, nullptr );
			// Time counts from the start of the second in which the first call fell, not from the
			// call itself. A first call at 100.250 s returns 250, and one at 102.100 s returns
			// 2100.
			if ( s_StartSecond == 0 ) s_StartSecond = tv.tv_sec;

			return (uint64_t) ( tv.tv_sec - s_StartSecond ) * 1000u + (uint64_t) ( tv.tv_usec / 1000 );
		}

		bool IsKeyPressed()
		{
			fd_set fds;
			FD_ZERO( &fds );
			FD_SET( STDIN_FILENO, &fds );
			// A zero timeout makes select report the present state at once instead of waiting.
			struct timeval tv = { 0, 0 };
			int r = select( STDIN_FILENO + 1, &fds, nullptr, nullptr, &tv );
			return r > 0 && FD_ISSET( STDIN_FILENO, &fds );
		}

		int GetKeyChar()
		{
			return getchar();
		}

		void LibraryClose( void* )
		{
		}

		// Runs argv in a new process. The child never returns into the
		// caller's code: a failed exec ends it with _exit.
		static int Spawn( const char* const argv[] )
		{
			// The parent gets the child's process id as soon as fork succeeds. A failed exec shows
			// only later, as the child's exit status 127.
			pid_t pid = fork();
			if ( pid < 0 ) return -1;
			if ( pid == 0 )
			{
				execvp( argv[0], (char* const*) argv );
				_exit( 127 );
			}
			return (int) pid;
		}

		int OpenUrl( const std::string& strUrl )
		{
			// The address is passed as one argument without a shell, so characters such as & or
			// spaces have no special effect.
			const char* argv[] = { "/usr/bin/xdg-open", strUrl.c_str(), nullptr };
			return Spawn( argv );
		}

		int StartProcess( const std::string& strPath, bool bWait )
		{
			const char* argv[] = { strPath.c_str(), nullptr };
			int pid = Spawn( argv );
			if ( pid < 0 || !bWait ) return pid;

			// Waits for this child only, never for another component's.
			int status = 0;
			pid_t r;
			// Waiting is repeated when a signal interrupts it. The result is the child's process
			// id, or -1 on failure, not its exit status.
			while ( ( r = waitpid( (pid_t) pid, &status, 0 ) ) < 0 && errno == EINTR )
			{
			}
			return (int) r;
		}

		int Popup( const std::string&, const std::string& )
		{
			return 1;
		}

		void DebuggerOutput( const char* )
		{
		}

		int ListFolder( std::vector<std::string>* pFiles, std::vector<std::string>* pFolders,
						const std::string& strMask, bool bIncludeDots )
		{
			// dirname and basename may change their argument: work on copies.
			std::string strDirCopy = strMask;
			std::string strBaseCopy = strMask;
			std::string strFolder = dirname( &strDirCopy[0] );
			std::string strPattern = basename( &strBaseCopy[0] );

			DIR* pDir = opendir( strFolder.c_str() );
			// A folder that cannot be opened gives 0, just like one without matches.
			if ( !pDir ) return 0;

			int iCount = 0;
			// Names arrive in the order the file system yields them, unsorted, and are appended
			// without the folder part.
			while ( struct dirent* pEntry = readdir( pDir ) )
			{
				const char* strName = pEntry->d_name;
				if ( !wildcmp( strPattern.c_str(), strName ) ) continue;

				std::string strPath = strFolder + "/" + strName;
				struct stat st;
				// stat follows links, so a link to a folder counts as a folder, which is why
				// File::RemoveFolder checks again with lstat. A broken link fails here and is
				// listed as a file.
				bool bFolder = stat( strPath.c_str(), &st ) == 0 && S_ISDIR( st.st_mode );

				if ( bFolder && pFolders )
				{
					bool bDots = strcmp( strName, "." ) == 0 || strcmp( strName, ".." ) == 0;
					if ( bDots && !bIncludeDots ) continue;
					pFolders->push_back( strName );
					iCount++;
				}
				else if ( pFiles )
				{
					pFiles->push_back( strName );
					iCount++;
				}
			}

			closedir( pDir );
			return iCount;
		}

		int Plat_GetConsoleCharNonBlocking()
		{
			return 0;
		}
	}
}
