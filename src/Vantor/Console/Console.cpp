/*
 * Keeps an editable console input line, a queue of finished lines and stacks of colours, all in
 * one shared state object. GetLine first lets Cycle feed waiting characters to OnChar, which edits
 * the line and redraws it, then hands out the oldest finished line. OnReturn is what moves the
 * typed line into that queue. PreOutput and PostOutput belong around other output, so that the
 * typed line is cleared before it and drawn again after it.
 */
#include "Vantor/Console/Console.h"

#include "Vantor/Output/Output.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/String/String.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

namespace Vantor
{
	namespace Console
	{
		struct CursorPos
		{
			int32_t x, y;
		};

		// Console state, created at load and kept for the life of the process.
		struct ConsoleState
		{
			std::deque<ConsoleColor> m_FG;
			std::deque<ConsoleColor> m_BG;
			std::deque<CursorPos> m_Pos;

			std::string m_strLine;
			// Index in m_strLine where the next character goes; equal to the length, it means
			// appending.
			int m_CaretPos = 0;
			std::deque<std::string> m_Lines;
		};

		static ConsoleState& State()
		{
			// Made on the first call and never deleted, so static destructors that still print at
			// exit find it alive.
			static ConsoleState* s_pState = new ConsoleState();
			return *s_pState;
		}

		static void Write( const char* str, size_t iLen )
		{
			fwrite( str, 1, iLen, stdout );
		}

		static void Write( const std::string& str )
		{
			Write( str.data(), str.length() );
		}

		void FGColorPush( ConsoleColor color )
		{
			State().m_FG.push_back( color );
			UpdateColor();
		}

		void BGColorPush( ConsoleColor color )
		{
			State().m_BG.push_back( color );
			UpdateColor();
		}

		void FGColorPop()
		{
			// Calling pop_back on an empty deque is undefined, so a surplus pop is ignored.
			if ( !State().m_FG.empty() ) State().m_FG.pop_back();
			UpdateColor();
		}

		void BGColorPop()
		{
			if ( !State().m_BG.empty() ) State().m_BG.pop_back();
			UpdateColor();
		}

		void UpdateColor()
		{
			// Colours are not shown on this platform.
		}

		bool FGColorTop( ConsoleColor& color )
		{
			if ( State().m_FG.empty() ) return false;
			color = State().m_FG.back();
			return true;
		}

		bool BGColorTop( ConsoleColor& color )
		{
			if ( State().m_BG.empty() ) return false;
			color = State().m_BG.back();
			return true;
		}

		void Msg( ConsoleColor fg, ConsoleColor bg, const char* fmt, ... )
		{
			va_list args;
			va_start( args, fmt );
			std::string strText = String::Format::VarArgs( fmt, args );
			va_end( args );

			FGColorPush( fg );
			BGColorPush( bg );
			// The finished text goes in as an argument, so percent signs in it are not taken as
			// format directives again.
			Output::Msg( "%s", strText.c_str() );
			FGColorPop();
			BGColorPop();
		}

		void Cls()
		{
			// The first sequence, 4 bytes, erases the screen; the second, 3 bytes, moves the
			// cursor to the top left.
			Write( "\x1b[2J\x1b[H", 7 );
		}

		void WaitForKey()
		{
			getchar();
		}

		void PosPush( int, int ) {}
		void PosPushRelative( int, int ) {}
		void PosPop() {}
		void SetCursorVisible( bool ) {}

		namespace Input
		{
			void OnChar( char c )
			{
				ConsoleState& s = State();
				if ( s.m_CaretPos >= (int) s.m_strLine.length() )
				{
					s.m_strLine += c;
					s.m_CaretPos = (int) s.m_strLine.length();
				}
				else
				{
					// Typing b into "ac" with the caret at 1 gives "abc" and moves the caret to 2.
					s.m_strLine.insert( s.m_strLine.begin() + s.m_CaretPos, c );
					s.m_CaretPos++;
				}
				DrawLine();
			}

			void Cycle()
			{
				int c;
				while ( ( c = Platform::Plat_GetConsoleCharNonBlocking() ) != 0 )
					OnChar( (char) c );
			}

			std::string GetLine()
			{
				Cycle();

				ConsoleState& s = State();
				// An empty result means no line is ready; OnReturn does not queue empty lines, so
				// the two cannot be confused.
				if ( s.m_Lines.empty() ) return std::string();
				std::string str = s.m_Lines.front();
				s.m_Lines.pop_front();
				return str;
			}

			std::string GetLineInProgress()
			{
				return State().m_strLine;
			}

			int GetCaretPos()
			{
				return State().m_CaretPos;
			}

			void OnReturn()
			{
				ConsoleState& s = State();
				if ( !s.m_strLine.empty() )
				{
					ClearLine();
					s.m_Lines.push_back( s.m_strLine );
					s.m_strLine.clear();
				}
				s.m_CaretPos = 0;
			}

			void OnBackspace()
			{
				ConsoleState& s = State();
				if ( s.m_strLine.empty() || s.m_CaretPos <= 0 ) return;
				if ( s.m_CaretPos > (int) s.m_strLine.length() ) s.m_CaretPos = (int) s.m_strLine.length();

				// Removes the character before the caret: "abc" with the caret at 2 becomes "ac"
				// with the caret at 1. The check above keeps the index from going below 0.
				s.m_strLine.erase( (size_t) s.m_CaretPos - 1, 1 );
				s.m_CaretPos--;
				DrawLine();
			}

			void OnLeft()
			{
				ConsoleState& s = State();
				if ( s.m_CaretPos > 0 ) s.m_CaretPos--;
				DrawLine();
			}

			void OnRight()
			{
				ConsoleState& s = State();
				if ( s.m_CaretPos < (int) s.m_strLine.length() ) s.m_CaretPos++;
				DrawLine();
			}

			void Flush()
			{
				State().m_strLine.clear();
				State().m_CaretPos = 0;
			}

			void PreOutput()
			{
				// With nothing typed there is nothing to hide, and the output gets no extra blank
				// row.
				if ( !State().m_strLine.empty() ) ClearLine();
			}

			void PostOutput()
			{
				if ( !State().m_strLine.empty() ) DrawLine();
			}

			void ClearLine()
			{
				Write( "\n" );
				// On an 80-column terminal 79 blanks do not wrap, and the backspaces bring the
				// cursor back to the first column.
				Write( std::string( 79, ' ' ) );
				Write( std::string( 80, '\b' ) );
			}

			void DrawLine()
			{
				ConsoleState& s = State();

				FGColorPush( Black );
				BGColorPush( Red );

				ClearLine();
				Write( "\n> " );

				const std::string& strLine = s.m_strLine;
				// The prompt takes 2 columns, so at most 76 characters are shown to stay within
				// the cleared width; of a 100-character line these are characters 24 to 99.
				if ( strLine.length() >= 77 )
					Write( strLine.data() + strLine.length() - 76, 76 );
				else
					Write( strLine );

				int iLen = (int) strLine.length();
				if ( s.m_CaretPos >= 0 && s.m_CaretPos < iLen )
				{
					// With 5 characters and the caret at 2, three backspaces put the cursor on
					// character 2, which is then written again between the highlight colours.
					Write( std::string( (size_t) ( iLen - s.m_CaretPos ), '\b' ) );

					FGColorPush( Red );
					BGColorPush( Magenta );
					Write( &strLine[s.m_CaretPos], 1 );
					FGColorPop();
					BGColorPop();
				}

				// These match the two pushes at the top, so the caller's colours are on top of the
				// stacks again.
				FGColorPop();
				BGColorPop();
			}
		}
	}
}
