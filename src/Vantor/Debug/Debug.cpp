/*
 * Keeps the process-wide debug state (popup switch, last error text, crash hook and listener list)
 * and passes reports on. Popup messages and failed assertions are formatted here and handed to
 * Output; the Internal functions are the way back, storing the error text and calling each
 * listener in the order it was added.
 */
#include "Vantor/Debug/Debug.h"

#include "Vantor/Output/Output.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/String/String.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <list>

namespace Vantor
{
	namespace Debug
	{
		static bool s_bSuppressPopups = false;
		static Crash::CrashFunction s_pCrashFunction = nullptr;

		static std::string& LastErrorText()
		{
			// Never deleted, so the text can still be read and set during static destruction.
			static std::string* s_pLastError = new std::string();
			return *s_pLastError;
		}

		// Created on first use and kept until the process is gone, so output
		// written during static destruction still finds a valid list.
		static std::list<IListener*>& Listeners()
		{
			static std::list<IListener*>* s_pListeners = new std::list<IListener*>();
			return *s_pListeners;
		}

		void IListener::Add( IListener* pListener )
		{
			// Only the pointer is kept: the listener must stay alive until removed, and one added
			// twice is called twice.
			Listeners().push_back( pListener );
		}

		void IListener::Remove( IListener* pListener )
		{
			Listeners().remove( pListener );
		}

		void SuppressPopups( bool bSuppress )
		{
			s_bSuppressPopups = bSuppress;
		}

		std::string LastError()
		{
			return LastErrorText();
		}

		void PopupMessage( const char* fmt, ... )
		{
			va_list args;
			va_start( args, fmt );
			std::string strText = String::Format::VarArgs( fmt, args );
			va_end( args );

			// Passed through "%s" so that a percent sign in the finished text is not read as a
			// format again.
			Output::Warning( "%s", strText.c_str() );
			fputs( strText.c_str(), stdout );

			if ( !s_bSuppressPopups )
				Platform::Popup( "Vantor", strText );
		}

		namespace Internal
		{
			void DoAssert( const char* strFile, unsigned int iLine, const char* strFunction, const char* strModule,
						   const char* fmt, ... )
			{
				va_list args;
				va_start( args, fmt );
				std::string strMessage = String::Format::VarArgs( fmt, args );
				va_end( args );

				// Null names become empty text, since "%s" needs a valid string.
				std::string strReport = String::Format::Print(
					"ASSERT ASSERT ASSERT\nMessage: %s\nModule:\t%s\nFile:\t%s\nLine:\t%i\nFunction:\t%s\n",
					strMessage.c_str(), strModule ? strModule : "", strFile ? strFile : "", (int) iLine,
					strFunction ? strFunction : "" );

				// The function is declared as not returning, so it relies on this call never
				// coming back.
				Output::Error( "%s", strReport.c_str() );
			}

			bool PopupsSuppressed()
			{
				return s_bSuppressPopups;
			}

			void SetLastError( const std::string& strError )
			{
				LastErrorText() = strError;
			}

			void CallOnMessage( const char* strText )
			{
				// A callback must not remove its own listener, as the loop still needs that list
				// node to advance.
				for ( IListener* p : Listeners() )
					p->OnMessage( strText );
			}

			void CallOnWarning( const char* strText )
			{
				for ( IListener* p : Listeners() )
					p->OnWarning( strText );
			}

			void CallOnError( const char* strText )
			{
				for ( IListener* p : Listeners() )
					p->OnError( strText );
			}
		}

		namespace Crash
		{
			void SetMinidumpFunction( CrashFunction fn )
			{
				s_pCrashFunction = fn;
			}

			void FunctionCalledOnCrash( unsigned int iCode, void* pInfo )
			{
				if ( s_pCrashFunction ) s_pCrashFunction( iCode, pInfo );
			}

			void SetupCallback()
			{
			}

			void DoCrash()
			{
				fflush( nullptr );
				// Runs exit handlers and static destructors, which may still report through the
				// listeners.
				exit( -1 );
			}
		}
	}
}
