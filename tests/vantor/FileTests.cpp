/*
 * Exercises the file helpers on real files and folders inside a temporary folder that belongs to
 * each test. Failure is reported through return values, and many cases also check that a failed
 * call left the output, the source or the surrounding files alone. Symbolic and hard links are
 * used to check that copying and removing act on the right object and not just on the right name.
 * The environment guard lets the temporary folder tests change variables and puts them back when
 * it goes out of scope.
 */
#include "Vantor/Buffer/Buffer.h"
#include "Vantor/File/File.h"
#include "Vantor/Platform/Platform.h"

#include <gtest/gtest.h>

#include "../support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace File = Vantor::File;

// A fresh temporary folder per test, removed afterwards.
class FileTest : public testing::Test
{
protected:
	// Turns a name relative to the test's folder into a full path.
	std::string P( const std::string& name ) const { return m_Dir.File( name ); }

	// Writes in binary mode so that zeros and line ends are stored as given. A failed ASSERT
	// leaves only this helper, and the calling test goes on.
	void Put( const std::string& name, const std::string& data ) const
	{
		FILE* f = fopen( P( name ).c_str(), "wb" );
		ASSERT_NE( f, nullptr );
		fwrite( data.data(), 1, data.size(), f );
		fclose( f );
	}

	// Folder listings come in no fixed order, so lists are sorted before they are compared. The
	// list is taken by value and the caller's stays as it was.
	static File::List Sorted( File::List l )
	{
		std::sort( l.begin(), l.end() );
		return l;
	}

	TempDir m_Dir;
	// Must stay declared after m_Dir, because members are initialised in order of declaration and
	// this one reads from it.
	const std::string m_strRoot = m_Dir.Path();
};

TEST_F( FileTest, ExistsFolderSize )
{
	Put( "a.txt", "hello" );
	EXPECT_TRUE( File::Exists( P( "a.txt" ) ) );
	EXPECT_FALSE( File::Exists( P( "missing" ) ) );
	EXPECT_FALSE( File::IsFolder( P( "a.txt" ) ) );
	EXPECT_TRUE( File::IsFolder( m_strRoot ) );
	EXPECT_EQ( File::Size( P( "a.txt" ) ), 5u );
	// A missing file and an empty one both give 0, so Exists is needed to tell them apart.
	EXPECT_EQ( File::Size( P( "missing" ) ), 0u );
}

TEST_F( FileTest, ReadToBuffer )
{
	Put( "empty", "" );
	Put( "one", "first" );
	Put( "two", std::string( "sec\0nd", 6 ) );

	Vantor::AutoBuffer b( 0 );
	// An empty file is a success that adds nothing, not a failure.
	EXPECT_TRUE( File::ReadToBuffer( P( "empty" ), b ) );
	EXPECT_EQ( b.GetPos(), 0u );
	EXPECT_EQ( b.GetWritten(), 0u );

	// Two files read into one buffer are appended.
	EXPECT_TRUE( File::ReadToBuffer( P( "one" ), b ) );
	EXPECT_TRUE( File::ReadToBuffer( P( "two" ), b ) );
	// 5 bytes plus 6, with the zero inside the second file counted.
	EXPECT_EQ( b.GetPos(), 11u );
	EXPECT_EQ( b.GetWritten(), 11u );
	EXPECT_EQ( std::string( (const char*) b.GetBase( 0 ), 11 ), std::string( "firstsec\0nd", 11 ) );

	EXPECT_FALSE( File::ReadToBuffer( P( "missing" ), b ) );
	EXPECT_EQ( b.GetPos(), 11u );

	// A plain buffer that is too small refuses.
	unsigned char mem[5];
	Vantor::Buffer small( mem, 5 );
	// The file has exactly 5 bytes too. A plain Buffer grants a write only when its capacity is
	// greater than the end, so an equal size is refused.
	EXPECT_FALSE( File::ReadToBuffer( P( "one" ), small ) );
	EXPECT_EQ( small.GetPos(), 0u );

	// A folder cannot be read as a file.
	EXPECT_FALSE( File::ReadToBuffer( m_strRoot, b ) );
}

TEST_F( FileTest, WriteAndReadText )
{
	const std::string text = "line one\nline two\n";
	EXPECT_TRUE( File::WriteText( P( "t.txt" ), text ) );
	// The old text must be replaced, whereas ReadToBuffer appends.
	std::string back = "old";
	EXPECT_TRUE( File::ReadToString( P( "t.txt" ), back ) );
	EXPECT_EQ( back, text );

	EXPECT_TRUE( File::AppendText( P( "t.txt" ), "three" ) );
	EXPECT_TRUE( File::ReadToString( P( "t.txt" ), back ) );
	EXPECT_EQ( back, text + "three" );

	// Appending creates the file when there is none.
	EXPECT_TRUE( File::AppendText( P( "new.txt" ), "x" ) );
	EXPECT_EQ( File::Size( P( "new.txt" ) ), 1u );

	back = "unchanged";
	EXPECT_FALSE( File::ReadToString( P( "missing" ), back ) );
	// A failed read leaves the caller's string as it was.
	EXPECT_EQ( back, "unchanged" );
	EXPECT_FALSE( File::WriteText( P( "no/such/folder.txt" ), "x" ) );
}

TEST_F( FileTest, WriteFromBufferAndCopy )
{
	Vantor::AutoBuffer b( 0 );
	b.Write( "binary\0data", 11 );
	EXPECT_TRUE( File::WriteFromBuffer( P( "b.bin" ), b ) );
	EXPECT_EQ( File::Size( P( "b.bin" ) ), 11u );

	EXPECT_TRUE( File::CopyFile( P( "b.bin" ), P( "c.bin" ) ) );
	Vantor::AutoBuffer c( 0 );
	EXPECT_TRUE( File::ReadToBuffer( P( "c.bin" ), c ) );
	EXPECT_EQ( std::string( (const char*) c.GetBase( 0 ), c.GetWritten() ), std::string( "binary\0data", 11 ) );

	EXPECT_FALSE( File::CopyFile( P( "missing" ), P( "d.bin" ) ) );
	// The failed copy must not leave an empty target behind, so the source has to be opened before
	// the target is created.
	EXPECT_FALSE( File::Exists( P( "d.bin" ) ) );
	EXPECT_FALSE( File::CopyFile( P( "b.bin" ), P( "no/such/d.bin" ) ) );

	EXPECT_TRUE( File::RemoveFile( P( "c.bin" ) ) );
	EXPECT_FALSE( File::RemoveFile( P( "c.bin" ) ) );
}

TEST_F( FileTest, CopyOntoItselfIsRefusedAndLosesNothing )
{
	Put( "self.bin", std::string( "keep\0me", 7 ) );
	// The folder has to exist for the path through "sub/.." to resolve.
	ASSERT_TRUE( File::CreateFolder( P( "sub" ), false ) );
	ASSERT_EQ( symlink( P( "self.bin" ).c_str(), P( "link.bin" ).c_str() ), 0 );
	ASSERT_EQ( link( P( "self.bin" ).c_str(), P( "hard.bin" ).c_str() ), 0 );
	// All five names lead to the same file, and the hard link shares neither path nor link target
	// with it, so comparing names is not enough. Opening any of them for writing would cut the
	// source to 0 bytes before it was read.
	for ( const std::string& target : { P( "self.bin" ), P( "sub/../self.bin" ), P( "./self.bin" ), P( "link.bin" ), P( "hard.bin" ) } )
	{
		SCOPED_TRACE( target );
		EXPECT_FALSE( File::CopyFile( P( "self.bin" ), target ) );
		EXPECT_EQ( File::Size( P( "self.bin" ) ), 7u );
	}
	// The same holds the other way round, with the link as the source.
	EXPECT_FALSE( File::CopyFile( P( "link.bin" ), P( "self.bin" ) ) );
	std::string text;
	ASSERT_TRUE( File::ReadToString( P( "self.bin" ), text ) );
	EXPECT_EQ( text, std::string( "keep\0me", 7 ) );

	// Another file of the same contents is still a copy.
	EXPECT_TRUE( File::CopyFile( P( "self.bin" ), P( "other.bin" ) ) );
	EXPECT_EQ( File::Size( P( "other.bin" ) ), 7u );
}

TEST_F( FileTest, FailedWritesAfterOpeningAreFailures )
{
	// /dev/full opens but every write fails, as a full disk does.
	if ( access( "/dev/full", W_OK ) != 0 ) GTEST_SKIP() << "no /dev/full";

	Vantor::AutoBuffer b( 0 );
	b.Write( "data", 4 );
	// With buffered output four bytes may be accepted at first and the error may show only on
	// flush or close, so the result has to cover those steps as well.
	EXPECT_FALSE( File::WriteFromBuffer( "/dev/full", b ) );
	EXPECT_FALSE( File::WriteText( "/dev/full", "text" ) );
	EXPECT_FALSE( File::AppendText( "/dev/full", "text" ) );
	// A large source makes the copy write many bytes instead of a single small piece.
	Put( "src", std::string( 100000, 'x' ) );
	EXPECT_FALSE( File::CopyFile( P( "src" ), "/dev/full" ) );
}

TEST_F( FileTest, CreateFolder )
{
	// An empty path is refused even when parents may be created.
	EXPECT_FALSE( File::CreateFolder( "", true ) );
	EXPECT_FALSE( File::CreateFolder( m_strRoot, false ) ) << "an existing folder";

	// Without the flag only the last folder is made, so the parent "x" has to exist.
	EXPECT_FALSE( File::CreateFolder( P( "x/y" ), false ) ) << "parent missing";
	EXPECT_TRUE( File::CreateFolder( P( "a/b/c" ), true ) );
	EXPECT_TRUE( File::IsFolder( P( "a" ) ) );
	EXPECT_TRUE( File::IsFolder( P( "a/b" ) ) );
	EXPECT_TRUE( File::IsFolder( P( "a/b/c" ) ) );

	// Backslashes are separators too.
	EXPECT_TRUE( File::CreateFolder( m_strRoot + "\\d\\e", true ) );
	EXPECT_TRUE( File::IsFolder( P( "d/e" ) ) );
}

TEST_F( FileTest, RemoveFolderTree )
{
	ASSERT_TRUE( File::CreateFolder( P( "tree/sub/deeper" ), true ) );
	Put( "tree/f1", "1" );
	Put( "tree/sub/f2", "2" );
	Put( "tree/sub/deeper/f3", "3" );

	EXPECT_FALSE( File::RemoveFolder( P( "tree/f1" ), true ) ) << "not a folder";
	// A folder can be removed only once it is empty, so the contents have to go from the deepest
	// level upwards.
	EXPECT_TRUE( File::RemoveFolder( P( "tree" ), true ) );
	EXPECT_FALSE( File::Exists( P( "tree" ) ) );

	ASSERT_TRUE( File::CreateFolder( P( "emptyone" ), false ) );
	EXPECT_TRUE( File::RemoveFolder( P( "emptyone" ), false ) );
	EXPECT_FALSE( File::Exists( P( "emptyone" ) ) );

	// Without recursion a folder that still holds files stays, and says so.
	ASSERT_TRUE( File::CreateFolder( P( "full" ), false ) );
	Put( "full/f", "x" );
	// The recursion flag alone decides this: the same kind of folder would go with its contents if
	// it were true.
	EXPECT_FALSE( File::RemoveFolder( P( "full" ), false ) );
	EXPECT_TRUE( File::Exists( P( "full/f" ) ) );
}

TEST_F( FileTest, RemoveFolderLeavesLinkedOutsideFolderAlone )
{
	// A symbolic link inside the tree that points at a folder outside it: the
	// link goes, the outside folder and its files stay.
	ASSERT_TRUE( File::CreateFolder( P( "outside" ), false ) );
	Put( "outside/precious", "keep me" );
	ASSERT_TRUE( File::CreateFolder( P( "tree/sub" ), true ) );
	Put( "tree/sub/f", "x" );
	// Three links cover three ways out of the tree: one to a folder deep inside, one to a file
	// near the top, and one that is itself handed to RemoveFolder.
	ASSERT_EQ( symlink( P( "outside" ).c_str(), P( "tree/sub/link" ).c_str() ), 0 );
	ASSERT_EQ( symlink( P( "outside/precious" ).c_str(), P( "tree/filelink" ).c_str() ), 0 );
	ASSERT_EQ( symlink( P( "outside" ).c_str(), P( "toplink" ).c_str() ), 0 );

	EXPECT_TRUE( File::RemoveFolder( P( "tree" ), true ) );
	EXPECT_FALSE( File::Exists( P( "tree" ) ) );
	EXPECT_TRUE( File::IsFolder( P( "outside" ) ) );
	std::string kept;
	// The link in the tree leads to this file's folder, so a removal that followed links would
	// have deleted it.
	EXPECT_TRUE( File::ReadToString( P( "outside/precious" ), kept ) );
	EXPECT_EQ( kept, "keep me" );

	// A link given as the folder itself is not removed through.
	EXPECT_FALSE( File::RemoveFolder( P( "toplink" ), true ) );
	EXPECT_TRUE( File::Exists( P( "outside/precious" ) ) );
}

TEST_F( FileTest, Find )
{
	Put( "a.txt", "" );
	Put( "b.txt", "" );
	Put( "c.dat", "" );
	ASSERT_TRUE( File::CreateFolder( P( "dir.txt" ), false ) );
	ASSERT_TRUE( File::CreateFolder( P( "other" ), false ) );

	File::List files, folders;
	// The result counts both lists, two files and one folder. Names come back without their path,
	// and the pattern applies to folders as well, so "dir.txt" matches.
	EXPECT_EQ( File::Find( &files, &folders, P( "*.txt" ), false ), 3 );
	EXPECT_EQ( Sorted( files ), ( File::List{ "a.txt", "b.txt" } ) );
	EXPECT_EQ( folders, ( File::List{ "dir.txt" } ) );

	// Find appends to the lists it is given, so they are emptied between calls.
	files.clear();
	folders.clear();
	// The last argument adds the "." and ".." entries: 3 files and 4 folders give 7, and without
	// it 5.
	EXPECT_EQ( File::Find( &files, &folders, P( "*" ), true ), 7 );
	EXPECT_EQ( Sorted( folders ), ( File::List{ ".", "..", "dir.txt", "other" } ) );
	EXPECT_EQ( Sorted( files ), ( File::List{ "a.txt", "b.txt", "c.dat" } ) );

	files.clear();
	folders.clear();
	EXPECT_EQ( File::Find( &files, &folders, P( "*" ), false ), 5 );
	EXPECT_EQ( Sorted( folders ), ( File::List{ "dir.txt", "other" } ) );

	// Without a folder list, folders land in the file list.
	files = { "kept" };
	EXPECT_EQ( File::Find( &files, nullptr, P( "*.txt" ), false ), 3 );
	EXPECT_EQ( Sorted( files ), ( File::List{ "a.txt", "b.txt", "dir.txt", "kept" } ) );

	files.clear();
	EXPECT_EQ( File::Find( &files, &folders, P( "missing/*" ), false ), 0 );
	EXPECT_TRUE( files.empty() );
}

TEST_F( FileTest, CollectFiles )
{
	ASSERT_TRUE( File::CreateFolder( P( "c/s1/s2" ), true ) );
	Put( "c/top", "" );
	Put( "c/s1/mid", "" );
	Put( "c/s1/s2/low", "" );

	File::List list = { "kept" };
	// Three files are added, but the result is 4, the length of the list with the earlier entry
	// included.
	EXPECT_EQ( File::CollectFiles( P( "c" ), list, true ), 4 );
	// Names are relative to the starting folder and use forward slashes.
	EXPECT_EQ( Sorted( list ), ( File::List{ "kept", "s1/mid", "s1/s2/low", "top" } ) );

	list.clear();
	EXPECT_EQ( File::CollectFiles( P( "c" ), list, false ), 1 );
	EXPECT_EQ( list, ( File::List{ "top" } ) );
}

TEST_F( FileTest, FileCRC )
{
	Put( "abc", "abc" );
	Put( "empty", "" );
	EXPECT_EQ( File::FileCRC( P( "abc" ) ), 0x352441C2u );
	// A CRC of 0 stands for an empty file as well as an unreadable one, so it is no proof of
	// failure.
	EXPECT_EQ( File::FileCRC( P( "empty" ) ), 0u );
	EXPECT_EQ( File::FileCRC( P( "missing" ) ), 0u );
}

// Sets or clears an environment variable for one test and restores it.
class EnvGuard
{
public:
	EnvGuard( const char* name, const char* value ) : m_strName( name )
	{
		const char* old = getenv( name );
		// Tells a variable that was unset from one that was set to an empty text, so that the
		// destructor can restore either state.
		m_bHad = old != nullptr;
		// Copied, because the pointer from getenv may stop being valid once the variable is
		// changed.
		if ( old ) m_strOld = old;
		if ( value )
			setenv( name, value, 1 );
		else
			unsetenv( name );
	}
	// Guards on the same variable have to nest: the later one saved the earlier one's value, and
	// scope end undoes them in reverse order.
	~EnvGuard()
	{
		if ( m_bHad )
			setenv( m_strName.c_str(), m_strOld.c_str(), 1 );
		else
			unsetenv( m_strName.c_str() );
	}

private:
	std::string m_strName, m_strOld;
	bool m_bHad;
};

TEST_F( FileTest, GetTempDir )
{
	struct Case
	{
		// A null pointer means that the variable is unset, which is a different case from an empty
		// text.
		const char* tmpdir;
		const char* temp;
		const char* expected;
	};
	// TMPDIR wins over TEMP, an empty TMPDIR is passed over, and "/tmp" is the last choice.
	// Backslashes become slashes and trailing ones are dropped, so "/scratch//" gives "/scratch",
	// but a lone "/" is kept.
	const Case cases[] = {
		{ nullptr, nullptr, "/tmp" },
		{ nullptr, "/tmp", "/tmp" },
		{ nullptr, "/var/tmp/", "/var/tmp" },
		{ "/scratch//", "/tmp", "/scratch" },
		{ "", "/other", "/other" },
		{ nullptr, "C:\\Temp\\", "C:/Temp" },
		{ "/", nullptr, "/" },
	};
	for ( const Case& c : cases )
	{
		EnvGuard a( "TMPDIR", c.tmpdir );
		EnvGuard b( "TEMP", c.temp );
		EXPECT_EQ( File::GetTempDir(), c.expected ) << ( c.tmpdir ? c.tmpdir : "-" ) << " " << ( c.temp ? c.temp : "-" );
	}
}

TEST_F( FileTest, TempFilenamesAreCreatedFiles )
{
	EnvGuard a( "TMPDIR", m_strRoot.c_str() );
	std::string n1 = File::GetTempFilename();
	std::string n2 = File::GetTempFilename();
	ASSERT_FALSE( n1.empty() );
	// The first name is already taken by a real file when the second is asked for, which is what
	// keeps them apart.
	EXPECT_NE( n1, n2 );
	EXPECT_EQ( n1.compare( 0, m_strRoot.size() + 1, m_strRoot + "/" ), 0 ) << n1;
	struct stat st;
	// lstat does not follow links, so this proves that the entry itself is a regular file.
	ASSERT_EQ( lstat( n1.c_str(), &st ), 0 );
	EXPECT_TRUE( S_ISREG( st.st_mode ) );
	EXPECT_EQ( st.st_size, 0 );
	// 077 selects the permission bits of group and others, and all of them must be off.
	EXPECT_EQ( st.st_mode & 077, 0u ) << "private to the user";

	// The folder is not created on demand. The call gives an empty name and does not fall back to
	// another place.
	EnvGuard b( "TMPDIR", P( "does/not/exist" ).c_str() );
	EXPECT_EQ( File::GetTempFilename(), "" );

	// TMPDIR still points to a folder that does not exist, so this success shows that the platform
	// call uses "/tmp" regardless of it.
	std::string p = Vantor::Platform::TemporaryFilename();
	ASSERT_FALSE( p.empty() );
	EXPECT_EQ( p.compare( 0, 5, "/tmp/" ), 0 ) << p;
	EXPECT_TRUE( File::Exists( p ) );
	// This file lies outside the test's folder and would not be removed with it.
	unlink( p.c_str() );
}
