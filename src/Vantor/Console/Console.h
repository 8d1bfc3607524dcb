#pragma once

#include "Vantor/Common.h"

#include <string>

namespace Vantor
{
	namespace Console
	{
		// Console colours by number. On this platform they are tracked but not
		// shown.
		enum ConsoleColor : int32_t
		{
			Black = 0,
			Red = 1,
			Green = 2,
			Yellow = 3,
			Blue = 4,
			Magenta = 5,
			Cyan = 6,
			White = 7,
		};

		VANTOR_EXPORT void FGColorPush( ConsoleColor color );
		VANTOR_EXPORT void BGColorPush( ConsoleColor color );
		// A pop on an empty stack does nothing.
		VANTOR_EXPORT void FGColorPop();
		VANTOR_EXPORT void BGColorPop();
		VANTOR_EXPORT void UpdateColor();

		// The current tops of the colour stacks; false when the stack is empty.
		// Library-internal.
		bool FGColorTop( ConsoleColor& color );
		bool BGColorTop( ConsoleColor& color );

		VANTOR_EXPORT void Msg( ConsoleColor fg, ConsoleColor bg, const char* fmt, ... ) VANTOR_PRINTF( 3, 4 );
		// Clears the screen and homes the cursor.
		VANTOR_EXPORT void Cls();
		// Blocks until one character was read from standard input.
		VANTOR_EXPORT void WaitForKey();

		// Cursor positioning; nothing on this platform.
		VANTOR_EXPORT void PosPush( int x, int y );
		VANTOR_EXPORT void PosPushRelative( int x, int y );
		VANTOR_EXPORT void PosPop();
		VANTOR_EXPORT void SetCursorVisible( bool bVisible );

		// The process-wide console line editor, for one console thread.
		namespace Input
		{
			VANTOR_EXPORT void Cycle();
			// The oldest completed line, or an empty text.
			VANTOR_EXPORT std::string GetLine();
			VANTOR_EXPORT std::string GetLineInProgress();
			VANTOR_EXPORT void OnReturn();
			VANTOR_EXPORT void OnBackspace();
			VANTOR_EXPORT void OnLeft();
			VANTOR_EXPORT void OnRight();
			VANTOR_EXPORT void Flush();
			VANTOR_EXPORT void PreOutput();
			VANTOR_EXPORT void PostOutput();
			VANTOR_EXPORT void ClearLine();
			VANTOR_EXPORT void DrawLine();

			// Library-internal: the caret index, and the insertion of one typed
			// character at the caret that Cycle does for each character.
			int GetCaretPos();
			void OnChar( char c );
		}
	}
}
