#pragma once

#include "Vantor/Common.h"

#include <string>

namespace Vantor
{
	namespace Debug
	{
		// Receives every message, warning and error of Vantor::Output.
		class VANTOR_EXPORT IListener
		{
		public:
			virtual void OnMessage( const char* strText ) = 0;
			virtual void OnWarning( const char* strText ) = 0;
			virtual void OnError( const char* strText ) = 0;

			static void Add( IListener* pListener );
			// Removes every entry of the listener.
			static void Remove( IListener* pListener );
		};

		VANTOR_EXPORT void SuppressPopups( bool bSuppress );
		VANTOR_EXPORT std::string LastError();

		// Warning of the text, the text once more on standard output, then the
		// popup hook unless popups are suppressed.
		VANTOR_EXPORT void PopupMessage( const char* fmt, ... ) VANTOR_PRINTF( 1, 2 );

		namespace Internal
		{
			// Reports a failed assertion through Output::Error: does not return.
			VANTOR_EXPORT VANTOR_NORETURN void DoAssert( const char* strFile, unsigned int iLine, const char* strFunction,
														 const char* strModule, const char* fmt, ... ) VANTOR_PRINTF( 5, 6 );

			// Used by Output with the formatted text.
			bool PopupsSuppressed();
			void SetLastError( const std::string& strError );
			void CallOnMessage( const char* strText );
			void CallOnWarning( const char* strText );
			void CallOnError( const char* strText );
		}

		namespace Crash
		{
			typedef void ( *CrashFunction )( unsigned int iCode, void* pInfo );

			VANTOR_EXPORT void SetMinidumpFunction( CrashFunction fn );
			VANTOR_EXPORT void FunctionCalledOnCrash( unsigned int iCode, void* pInfo );
			// Per-thread crash set-up; nothing to do on this platform.
			VANTOR_EXPORT void SetupCallback();
			// Ends the process with exit status -1.
			VANTOR_EXPORT VANTOR_NORETURN void DoCrash();
		}
	}
}

// Library assertion: the failed expression goes to Debug::Internal::DoAssert.
#define VANTOR_ASSERT_AT( expr, file, line, function )                                                                 \
	do                                                                                                                 \
	{                                                                                                                  \
		if ( !( expr ) ) ::Vantor::Debug::Internal::DoAssert( file, line, function, "", "%s", #expr );                \
	} while ( 0 )
