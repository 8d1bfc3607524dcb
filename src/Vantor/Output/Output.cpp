/*
 * Formats printf-style messages and sends them through PrintText to standard output, the
 * platform's debugger hook and the message listeners. Warnings and errors add console colours and
 * their own listener calls around that path, and Error ends the process instead of returning.
 */
#include "Vantor/Output/Output.h"

#include "Vantor/Console/Console.h"
#include "Vantor/Debug/Debug.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/Startup/Startup.h"
#include "Vantor/String/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace Vantor
{
	namespace Output
	{
		// Prints an already formatted text.
		static void PrintText( const std::string& strText )
		{
			// PreOutput and PostOutput must stay paired around the write.
			Console::Input::PreOutput();
			fwrite( strText.data(), 1, strText.length(), stdout );
			Platform::DebuggerOutput( strText.c_str() );
			Console::Input::PostOutput();

			// Once shutdown has begun the message listener is left out, but the text is still
			// printed.
			if ( !IsShuttingDown() )
				Debug::Internal::CallOnMessage( strText.c_str() );
		}

		void Msg( const char* fmt, ... )
		{
			va_list args;
			va_start( args, fmt );
			std::string strText = String::Format::VarArgs( fmt, args );
			va_end( args );

			PrintText( strText );
		}

		void Warning( const char* fmt, ... )
		{
			va_list args;
			va_start( args, fmt );
			std::string strText = String::Format::VarArgs( fmt, args );
			va_end( args );

			Console::FGColorPush( Console::Yellow );
			PrintText( strText );
			Console::FGColorPop();

			// PrintText has already told the message listener, so a warning normally reaches both
			// kinds.
			Debug::Internal::CallOnWarning( strText.c_str() );
		}

		void Error( const char* fmt, ... )
		{
			va_list args;
			va_start( args, fmt );
			std::string strText = String::Format::VarArgs( fmt, args );
			va_end( args );

			// Recorded before the error listener runs and before any printing, so the text is
			// already stored when they execute.
			Debug::Internal::SetLastError( strText );
			Debug::Internal::CallOnError( strText.c_str() );

			Console::FGColorPush( Console::Red );
			Console::BGColorPush( Console::Yellow );
			PrintText( "Error:\n\n" );
			PrintText( strText );
			PrintText( "\n\n" );
			Console::FGColorPop();
			Console::BGColorPop();

			if ( !Debug::Internal::PopupsSuppressed() )
				Platform::Popup( "Error", strText );

			// A fatal error is a failure. _exit after flushing: this may run on
			// any thread, and static destructors must not run under the others.
			fflush( nullptr );
			_exit( EXIT_FAILURE );
		}
	}
}
