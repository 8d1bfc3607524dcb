/*
 * Tests output, fatal errors, the console input line and the platform calls, which all meet at the
 * process's standard streams. Messages are printed and also handed to registered listeners, and a
 * line being typed is cleared and redrawn around them. Paths that end the process run in a child,
 * whose exit status and standard error are matched. Listeners, popups, colour stacks, typed input
 * and standard input are shared by the whole process, so tests put such state in order before or
 * after using it.
 */
#include "Vantor/Console/Console.h"
#include "Vantor/Debug/Debug.h"
#include "Vantor/Output/Output.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/Startup/Startup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vantor;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
	struct RecordingListener : public Debug::IListener
	{
		// Kept as strings, so the records hold their own copies of the text behind the listener's
		// pointers.
		std::vector<std::string> m_Messages, m_Warnings, m_Errors;
		void OnMessage( const char* s ) override { m_Messages.push_back( s ); }
		void OnWarning( const char* s ) override { m_Warnings.push_back( s ); }
		void OnError( const char* s ) override { m_Errors.push_back( s ); }
	};

	// Registers a listener for one test.
	struct ScopedListener
	{
		RecordingListener m_Listener;
		ScopedListener() { Debug::IListener::Add( &m_Listener ); }
		// The listener is a member and dies with this object, so it has to leave the global list
		// first.
		~ScopedListener() { Debug::IListener::Remove( &m_Listener ); }
	};

	// Standard output written to a file, for the fatal paths that leave the
	// child process with _exit.
	std::string ReadAll( const char* path )
	{
		// A file that cannot be opened gives an empty text, which the comparison in the caller
		// then reports.
		std::string out;
		FILE* f = fopen( path, "rb" );
		if ( !f ) return out;
		char buf[4096];
		size_t n;
		while ( ( n = fread( buf, 1, sizeof( buf ), f ) ) > 0 )
			out.append( buf, n );
		fclose( f );
		return out;
	}
}

TEST( Output, MsgCallsListenersUntilShutdown )
{
	Startup();
	ScopedListener l;

	CaptureStdout();
	Output::Msg( "hello %d\n", 5 );
	EXPECT_EQ( GetCapturedStdout(), "hello 5\n" );
	EXPECT_EQ( l.m_Listener.m_Messages, ( std::vector<std::string>{ "hello 5\n" } ) );

	Shutdown();
	EXPECT_TRUE( IsShuttingDown() );
	CaptureStdout();
	// Text is still printed after Shutdown, but OnMessage is no longer called. OnWarning still is,
	// as the checks below show.
	Output::Msg( "quiet" );
	Output::Warning( "warn %s", "w" );
	EXPECT_EQ( GetCapturedStdout(), "quietwarn w" );
	EXPECT_EQ( l.m_Listener.m_Messages.size(), 1u ) << "no listeners while shutting down";
	EXPECT_EQ( l.m_Listener.m_Warnings, ( std::vector<std::string>{ "warn w" } ) );
	// The flag is global, so it is turned back for the tests that follow.
	Startup();
	EXPECT_FALSE( IsShuttingDown() );

	// Warning also goes through Msg.
	CaptureStdout();
	Output::Warning( "again" );
	GetCapturedStdout();
	EXPECT_EQ( l.m_Listener.m_Messages.back(), "again" );
	EXPECT_EQ( l.m_Listener.m_Warnings.back(), "again" );
}

TEST( Output, ListenerAddedTwiceIsRemovedTwice )
{
	RecordingListener l;
	Debug::IListener::Add( &l );
	Debug::IListener::Add( &l );

	CaptureStdout();
	Output::Msg( "x" );
	GetCapturedStdout();
	EXPECT_EQ( l.m_Messages.size(), 2u );

	// One call drops both entries: "y" leaves the count at 2. An entry left behind would point to
	// a dead object once this test returns.
	Debug::IListener::Remove( &l );
	CaptureStdout();
	Output::Msg( "y" );
	GetCapturedStdout();
	EXPECT_EQ( l.m_Messages.size(), 2u );
}

TEST( Output, PopupMessagePrintsPercentLiterally )
{
	ScopedListener l;
	Debug::SuppressPopups( true );
	CaptureStdout();
	// The argument itself contains percent signs. If the finished text were used as a format
	// again, its "%s" and "%d" would read arguments that do not exist.
	Debug::PopupMessage( "%s", "50%s done %d" );
	// The text is printed twice in all, while the warning listener hears it once.
	EXPECT_EQ( GetCapturedStdout(), "50%s done %d50%s done %d" );
	EXPECT_EQ( l.m_Listener.m_Warnings, ( std::vector<std::string>{ "50%s done %d" } ) );
	Debug::SuppressPopups( false );
}

TEST( OutputDeathTest, ErrorEndsWithFailureStatus )
{

	char path[] = "/tmp/vantor_err_XXXXXX";
	int fd = mkstemp( path );
	ASSERT_GE( fd, 0 );
	close( fd );

	// The child sends its standard output to the file and checks, through its
	// listener, what Error recorded before it ends.
	auto child = [&]() {
		// Redirected inside the child, so the test program keeps its own output. Status 3 keeps a
		// failed redirection apart from the expected failure status.
		if ( !freopen( path, "wb", stdout ) ) _exit( 3 );
		// Static, so that it still exists when Error calls the listeners and the process ends from
		// within that call.
		static struct : Debug::IListener
		{
			void OnMessage( const char* ) override {}
			void OnWarning( const char* ) override {}
			void OnError( const char* s ) override
			{
				// Stored as the last error before the listeners hear it.
				fprintf( stderr, "listener:%s last:%s\n", s, Debug::LastError().c_str() );
			}
		} s_Listener;
		Debug::IListener::Add( &s_Listener );
		Debug::SuppressPopups( true );
		// Has no line end and can stay in the stdio buffer. It reaches the file only if the fatal
		// path flushes before leaving.
		printf( "before|" );
		// Formats to "x%d", and that text must then pass through printing, listener and last error
		// without being formatted again.
		Output::Error( "x%s", "%d" );
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( EXIT_FAILURE ), "listener:x%d last:x%d" );
	EXPECT_EQ( ReadAll( path ), "before|Error:\n\nx%d\n\n" );
	unlink( path );
}

TEST( OutputDeathTest, AssertReport )
{
	auto child = []() {
		// The report is written to standard output, but the pattern is matched against standard
		// error, so one is pointed at the other.
		dup2( STDERR_FILENO, STDOUT_FILENO );
		Debug::SuppressPopups( true );
		Debug::Internal::DoAssert( "src/file", 56, "~Thing", "", "%s", "p == 100%s" );
	};
	EXPECT_EXIT( child(), testing::ExitedWithCode( EXIT_FAILURE ),
				 "ASSERT ASSERT ASSERT\nMessage: p == 100%s\nModule:\t\nFile:\tsrc/file\nLine:\t56\nFunction:\t~Thing\n" );
}

TEST( OutputDeathTest, DoCrashAndCrashFunction )
{
	// Static, so that the lambda can set them without a capture.
	static unsigned int s_iCode;
	static void* s_pInfo;
	Debug::Crash::FunctionCalledOnCrash( 1, nullptr ); // nothing stored: nothing happens
	Debug::Crash::SetMinidumpFunction( []( unsigned int c, void* p ) { s_iCode = c; s_pInfo = p; } );
	int info;
	Debug::Crash::FunctionCalledOnCrash( 7, &info );
	EXPECT_EQ( s_iCode, 7u );
	EXPECT_EQ( s_pInfo, &info );
	// Unset again, so that the crash below does not run the test's own function.
	Debug::Crash::SetMinidumpFunction( nullptr );
	Debug::Crash::SetupCallback();

	// ExitedWithCode accepts only a normal exit, so the crash has to end in an exit with 255 and
	// not in death by a signal.
	EXPECT_EXIT( Debug::Crash::DoCrash(), testing::ExitedWithCode( 255 ), "" );
}

TEST( Console, ColourStacks )
{
	// Other code may have left colours on the global stacks, so both are emptied first. Top
	// returns false on an empty stack and otherwise fills in the colour.
	Console::ConsoleColor c;
	while ( Console::FGColorTop( c ) ) Console::FGColorPop();
	while ( Console::BGColorTop( c ) ) Console::BGColorPop();

	Console::FGColorPop(); // empty: nothing happens
	Console::BGColorPop();
	EXPECT_FALSE( Console::FGColorTop( c ) );
	EXPECT_FALSE( Console::BGColorTop( c ) );

	Console::FGColorPush( Console::Yellow );
	Console::FGColorPush( Console::Red );
	ASSERT_TRUE( Console::FGColorTop( c ) );
	EXPECT_EQ( c, Console::Red );
	Console::FGColorPop();
	ASSERT_TRUE( Console::FGColorTop( c ) );
	// Popping Red uncovers Yellow again, compared here by its number, which fixes the enum's
	// value.
	EXPECT_EQ( c, 3 );
	Console::FGColorPop();
	EXPECT_FALSE( Console::FGColorTop( c ) );

	// Console::Msg leaves the stacks as it found them.
	CaptureStdout();
	Console::Msg( Console::Green, Console::Blue, "%s", "coloured" );
	Console::Cls();
	Console::PosPush( 1, 2 );
	Console::PosPushRelative( 1, 2 );
	Console::PosPop();
	Console::SetCursorVisible( false );
	// The captured text holds no colour codes. Cls sends the sequences for clearing the screen and
	// moving the cursor home, and the position and cursor calls print nothing.
	EXPECT_EQ( GetCapturedStdout(), "coloured\x1b[2J\x1b[H" );
	EXPECT_FALSE( Console::FGColorTop( c ) );
	EXPECT_FALSE( Console::BGColorTop( c ) );
}

namespace Input = Vantor::Console::Input;

static void Type( const std::string& s )
{
	for ( char c : s )
		Input::OnChar( c );
}

// What is printed to blank the input line: a new line, 79 spaces, then 80 backspaces to return to
// its start.
static const std::string kClear = "\n" + std::string( 79, ' ' ) + std::string( 80, '\b' );

TEST( ConsoleInput, Editing )
{
	CaptureStdout();
	Input::Flush();
	// Typed state outlives a test, so queued lines are drained as well. An empty string means that
	// the queue is empty.
	while ( !Input::GetLine().empty() ) {}

	Input::OnLeft();
	EXPECT_EQ( Input::GetCaretPos(), 0 );
	Input::OnBackspace();
	EXPECT_EQ( Input::GetLineInProgress(), "" );

	Type( "helo" );
	EXPECT_EQ( Input::GetCaretPos(), 4 );
	Input::OnRight();
	EXPECT_EQ( Input::GetCaretPos(), 4 ) << "clamped at the end";
	// Moves the caret from 4 to 3, between "hel" and "o". The typed "l" goes in there and pushes
	// the caret to 4, and the backspace takes that same letter out again.
	Input::OnLeft();
	Type( "l" );
	EXPECT_EQ( Input::GetLineInProgress(), "hello" );
	EXPECT_EQ( Input::GetCaretPos(), 4 );
	Input::OnBackspace();
	EXPECT_EQ( Input::GetLineInProgress(), "helo" );
	EXPECT_EQ( Input::GetCaretPos(), 3 );
	for ( int i = 0; i < 10; i++ ) Input::OnLeft();
	EXPECT_EQ( Input::GetCaretPos(), 0 );
	Input::OnBackspace();
	EXPECT_EQ( Input::GetLineInProgress(), "helo" ) << "nothing before the caret";

	// The caret stands at 0, yet the whole line is queued and not just the part before the caret.
	Input::OnReturn();
	EXPECT_EQ( Input::GetLineInProgress(), "" );
	Input::OnReturn(); // an empty line queues nothing
	Type( "second" );
	Input::OnReturn();

	// Lines come out in the order they were entered. The empty Return in between left no entry,
	// which could not be told from an empty queue.
	EXPECT_EQ( Input::GetLine(), "helo" );
	EXPECT_EQ( Input::GetLine(), "second" );
	EXPECT_EQ( Input::GetLine(), "" );

	Type( "gone" );
	Input::Flush();
	EXPECT_EQ( Input::GetLineInProgress(), "" );
	EXPECT_EQ( Input::GetCaretPos(), 0 );
	GetCapturedStdout();
}

TEST( ConsoleInput, Drawing )
{
	CaptureStdout();
	Input::Flush();
	GetCapturedStdout();

	std::string line80;
	for ( int i = 0; i < 80; i++ ) line80 += (char) ( 'A' + i % 26 );
	CaptureStdout();
	Type( line80 );
	// Typing echoes its own output, which is thrown away so that the next capture holds DrawLine
	// alone.
	GetCapturedStdout();

	CaptureStdout();
	Input::DrawLine();
	// Of 80 characters only the last 76 are shown, so with the two of the prompt the row takes 78
	// columns and does not wrap.
	EXPECT_EQ( GetCapturedStdout(), kClear + "\n> " + line80.substr( 4 ) );

	// The caret not at the end: back over the rest, then the caret character.
	Input::Flush();
	CaptureStdout();
	Type( "abcd" );
	Input::OnLeft();
	Input::OnLeft();
	GetCapturedStdout();
	CaptureStdout();
	Input::DrawLine();
	// The caret is at 2 of 4, so two backspaces go back over "cd" and then "c", the character
	// under the caret, is printed again.
	EXPECT_EQ( GetCapturedStdout(), kClear + "\n> abcd\b\bc" );

	// Output stands above the line being typed.
	CaptureStdout();
	Output::Msg( "out" );
	// The typed line is blanked, the message printed, the line blanked again and then redrawn in
	// full with its caret.
	EXPECT_EQ( GetCapturedStdout(), kClear + "out" + kClear + "\n> abcd\b\bc" );

	CaptureStdout();
	// With nothing typed there is no line to protect, so the message goes out bare.
	Input::Flush();
	Output::Msg( "plain" );
	EXPECT_EQ( GetCapturedStdout(), "plain" );
}

TEST( Platform, Queries )
{
	EXPECT_EQ( Platform::PlatformName(), "linux" );
	EXPECT_EQ( Platform::PlatformNameShort(), "LIN" );
	EXPECT_EQ( Platform::Architecture(), "x86_64" );
	EXPECT_EQ( Platform::DesktopWidth(), 800 );
	EXPECT_EQ( Platform::DesktopHeight(), 600 );
	EXPECT_EQ( Platform::TemporaryDir(), "/tmp" );
	// Fixes the name of the test executable, so renaming the build target makes this fail.
	EXPECT_EQ( Platform::ProgramName(), "vantor_output_tests" );
	EXPECT_NE( Platform::FullProgramName().find( "vantor_output_tests" ), std::string::npos );
	std::string folder = Platform::ProgramFolder();
	ASSERT_FALSE( folder.empty() );
	EXPECT_EQ( folder.back(), '/' );
	EXPECT_FALSE( Platform::CurrentUserName().empty() );
	char cwd[4096];
	ASSERT_NE( getcwd( cwd, sizeof( cwd ) ), nullptr );
	EXPECT_EQ( Platform::CurrentDir(), cwd );
	EXPECT_EQ( Platform::FormatSystemError( ENOENT ), "No such file or directory" );
	// Set directly before the call, since other library calls in between could change errno.
	errno = EACCES;
	EXPECT_EQ( Platform::LastError(), "Permission denied" );
	EXPECT_EQ( Platform::Popup( "t", "x" ), 1 );
	Platform::DebuggerOutput( "x" );
	Platform::LibraryClose( nullptr );
	EXPECT_EQ( Platform::Plat_GetConsoleCharNonBlocking(), 0 );
}

TEST( Platform, Time )
{
	uint64_t a = Platform::GetMilliseconds();
	EXPECT_LT( a, 2000u ) << "counted from the start of the first call's second";
	Platform::Sleep( 30 );
	uint64_t b = Platform::GetMilliseconds();
	// Leaves one millisecond of slack on a 30 ms sleep, and the upper limit is wide enough for a
	// busy machine.
	EXPECT_GE( b - a, 29u );
	EXPECT_LT( b - a, 5000u );
}

TEST( Platform, StartProcessWaitsForItsOwnChild )
{
	// Another child of the process that has already ended and waits to be
	// reaped must be neither reaped nor reported: a wait for any child would
	// take it first.
	pid_t other = fork();
	ASSERT_GE( other, 0 );
	// _exit keeps the child from running the exit handlers and flushing the buffers it inherited
	// from the test program.
	if ( other == 0 ) _exit( 5 );
	siginfo_t info = {};
	// Waits until the child has ended but, through WNOWAIT, leaves it unreaped. This makes sure
	// that it is ready before the next process starts.
	ASSERT_EQ( waitid( P_PID, (id_t) other, &info, WEXITED | WNOWAIT ), 0 );

	int pid = Platform::StartProcess( "/bin/true", true );
	EXPECT_GT( pid, 0 );
	EXPECT_NE( pid, other );
	// Reaped: nothing of it is left to wait for.
	EXPECT_EQ( waitpid( (pid_t) pid, nullptr, WNOHANG ), -1 );
	// The other child is still there for its owner.
	int otherStatus = 0;
	EXPECT_EQ( waitpid( other, &otherStatus, 0 ), other );
	EXPECT_TRUE( WIFEXITED( otherStatus ) && WEXITSTATUS( otherStatus ) == 5 );

	// A program that cannot be started ends the child at once.
	int bad = Platform::StartProcess( "/nonexistent/program", false );
	// A positive id says only that the child was created. That the program could not be started
	// shows later, as exit status 127.
	ASSERT_GT( bad, 0 );
	int status = 0;
	// StartProcess was told not to wait, so the test has to reap this child itself.
	ASSERT_EQ( waitpid( (pid_t) bad, &status, 0 ), bad );
	EXPECT_TRUE( WIFEXITED( status ) );
	EXPECT_EQ( WEXITSTATUS( status ), 127 );
}

TEST( Platform, OpenUrlRunsTheOpenerInAChild )
{
	if ( access( "/usr/bin/xdg-open", X_OK ) == 0 ) GTEST_SKIP() << "would open a real browser";
	// Without an opener the child ends at once with 127.
	int pid = Platform::OpenUrl( "https://example.com/" );
	ASSERT_GT( pid, 0 );
	int status = 0;
	ASSERT_EQ( waitpid( (pid_t) pid, &status, 0 ), pid );
	EXPECT_TRUE( WIFEXITED( status ) );
	EXPECT_EQ( WEXITSTATUS( status ), 127 );
}

TEST( Platform, KeysFromStandardInput )
{
	// Keeps the real standard input so that it can be put back at the end.
	int saved = dup( STDIN_FILENO );
	int fds[2];
	ASSERT_EQ( pipe( fds ), 0 );
	dup2( fds[0], STDIN_FILENO );
	// Standard input now refers to the read end, so this copy is not needed. The write end stays
	// open, because otherwise the empty pipe would count as end of file.
	close( fds[0] );
	clearerr( stdin );

	// Must return at once on an empty pipe. A blocking read would hang the test here.
	EXPECT_FALSE( Platform::IsKeyPressed() );
	ASSERT_EQ( write( fds[1], "kq", 2 ), 2 );
	EXPECT_TRUE( Platform::IsKeyPressed() );
	// The check before took nothing away, so the first key is still there.
	EXPECT_EQ( Platform::GetKeyChar(), 'k' );
	Console::WaitForKey(); // takes the 'q'
	close( fds[1] );
	// With the last write end closed and both keys taken, the read reports end of file.
	EXPECT_EQ( Platform::GetKeyChar(), EOF );

	dup2( saved, STDIN_FILENO );
	close( saved );
	// The read above left the end of file mark on the stream, and restoring the descriptor does
	// not remove it.
	clearerr( stdin );
}
