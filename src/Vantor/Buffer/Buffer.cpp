/*
 * Implements byte buffers over a single block, with a position that reads and writes both advance
 * and a written length that marks the end of the data. Write and MoveMem ask the virtual
 * EnsureCapacity for room before they touch memory, so the same code serves a fixed external block
 * and a heap block that grows. Growth can move the block, so a pointer from GetBase or GetCurrent
 * holds only until the next call that may grow it.
 */
#include "Vantor/Buffer/Buffer.h"

#include <cstdlib>
#include <cstring>

namespace Vantor
{
	// Position arithmetic is done in 64 bits so that a position near the top of
	// the 32-bit range can never wrap a request down to a small size.
	static inline bool EndOf( unsigned int iStart, unsigned int iCount, unsigned int& iEnd )
	{
		// A start of 0xFFFFFFF0 and a count of 0x20 give 0x100000010 here and are refused; in 32
		// bits the end would come out as 0x10.
		uint64_t end = (uint64_t) iStart + iCount;
		if ( end > 0xFFFFFFFFull ) return false;
		iEnd = (unsigned int) end;
		return true;
	}

	Buffer::Buffer() : m_pData( nullptr ), m_iSize( 0 ), m_iPos( 0 ), m_iWritten( 0 ) {}

	Buffer::Buffer( void* pData, int iLength ) : Buffer()
	{
		SetExternalBuffer( pData, iLength );
	}

	Buffer::~Buffer() {}

	void Buffer::Clear()
	{
		m_iPos = 0;
		m_iWritten = 0;
	}

	bool Buffer::EnsureCapacity( unsigned int iSize )
	{
		return m_iSize > iSize;
	}

	void Buffer::SetExternalBuffer( void* pData, int iLength )
	{
		Clear();
		if ( iLength < 0 ) iLength = 0;
		m_pData = (unsigned char*) pData;
		m_iSize = (unsigned int) iLength;
		// The whole external block counts as written, so WriteBuffer and TrimLeft work on its
		// content without a SetWritten call first.
		m_iWritten = (unsigned int) iLength;
		m_iPos = 0;
	}

	void* Buffer::GetBase( unsigned int iOffset ) const
	{
		if ( !m_pData ) return nullptr;
		return m_pData + iOffset;
	}

	void* Buffer::GetCurrent() const
	{
		return GetBase( m_iPos );
	}

	bool Buffer::SetPos( unsigned int iPos )
	{
		m_iPos = iPos;
		return true;
	}

	void Buffer::SetWritten( unsigned int iWritten )
	{
		m_iWritten = iWritten;
	}

	unsigned int Buffer::Read( void* pDest, int iCount )
	{
		if ( iCount <= 0 ) return 0;
		// With a capacity of 10 and the position at 8, a count of 2 passes, while a count of 3
		// returns 0 and leaves the position alone.
		if ( (uint64_t) m_iPos + (uint64_t) iCount > m_iSize ) return 0;

		memcpy( pDest, m_pData + m_iPos, (size_t) iCount );
		m_iPos += (unsigned int) iCount;
		return (unsigned int) iCount;
	}

	void Buffer::Write( const void* pData, unsigned int iCount )
	{
		if ( iCount == 0 ) return;

		unsigned int iEnd;
		if ( !EndOf( m_iPos, iCount, iEnd ) ) return;
		if ( !EnsureCapacity( iEnd ) ) return;

		// m_pData is used only after EnsureCapacity, which may have replaced it.
		memcpy( m_pData + m_iPos, pData, iCount );
		m_iPos = iEnd;
		// Overwriting earlier bytes keeps the written length: at position 2 of 10 written bytes,
		// writing 3 gives position 5 and still 10 written.
		if ( m_iPos > m_iWritten ) m_iWritten = m_iPos;
	}

	void Buffer::WriteBuffer( const Buffer& other )
	{
		if ( other.GetWritten() == 0 ) return;
		// A written length set beyond the capacity is not read past the block.
		unsigned int iCount = other.GetWritten();
		if ( iCount > other.GetSize() ) iCount = other.GetSize();
		if ( iCount == 0 ) return;
		if ( &other == this )
		{
			// Growing may move our own block: copy it out first.
			std::string copy( (const char*) other.GetBase( 0 ), iCount );
			Write( copy.data(), iCount );
			return;
		}
		Write( other.GetBase( 0 ), iCount );
	}

	unsigned int Buffer::WriteString( const std::string& str, bool bTerminate )
	{
		// Each byte asks for room by itself, so a string too long for a fixed block is stored up
		// to the first refused byte.
		for ( char c : str )
			Write( &c, 1 );

		if ( bTerminate )
		{
			char zero = 0;
			Write( &zero, 1 );
		}

		return (unsigned int) str.length() + 1;
	}

	std::string Buffer::ReadString()
	{
		std::string out;
		if ( m_iPos >= m_iSize ) return out;

		const char* pStart = (const char*) m_pData + m_iPos;
		unsigned int iLeft = m_iSize - m_iPos;
		const void* pZero = memchr( pStart, 0, iLeft );
		if ( pZero )
		{
			unsigned int iLen = (unsigned int) ( (const char*) pZero - pStart );
			out.assign( pStart, iLen );
			// The extra 1 steps over the zero, so consecutive strings can be read by repeated
			// calls.
			m_iPos += iLen + 1;
		}
		else
		{
			out.assign( pStart, iLeft );
			// Without a zero the rest of the block is the string, and the next call returns an
			// empty one.
			m_iPos = m_iSize;
		}
		return out;
	}

	void Buffer::MoveMem( unsigned int iFrom, unsigned int iCount, unsigned int iTo )
	{
		if ( iCount == 0 ) return;

		unsigned int iEnd, iFromEnd;
		if ( !EndOf( iTo, iCount, iEnd ) ) return;
		if ( !EndOf( iFrom, iCount, iFromEnd ) ) return;
		if ( !EnsureCapacity( iEnd ) ) return;
		// The source must lie inside the block as well.
		if ( iFromEnd > m_iSize ) return;

		// The ranges may overlap, as they do when TrimLeft shifts data down, so memcpy would not
		// do.
		memmove( m_pData + iTo, m_pData + iFrom, iCount );
	}

	void Buffer::TrimLeft( unsigned int iCount )
	{
		if ( iCount == 0 ) return;
		if ( iCount > m_iWritten ) iCount = m_iWritten;

		// With 10 written, position 4 and a trim of 3, bytes 3 to 9 move to 0, leaving 7 written
		// and position 1.
		MoveMem( iCount, m_iWritten - iCount, 0 );
		m_iWritten -= iCount;
		m_iPos = ( m_iPos > iCount ) ? m_iPos - iCount : 0;
	}

	//
	// AutoBuffer
	//

	AutoBuffer::AutoBuffer( int iInitialSize ) : Buffer()
	{
		if ( iInitialSize > 0 )
			EnsureCapacity( (unsigned int) iInitialSize );
	}

	AutoBuffer::~AutoBuffer()
	{
		if ( m_pData ) free( m_pData );
		m_pData = nullptr;
	}

	void AutoBuffer::Clear()
	{
		if ( m_pData ) free( m_pData );
		m_pData = nullptr;
		m_iSize = 0;
		m_iPos = 0;
		m_iWritten = 0;
	}

	bool AutoBuffer::EnsureCapacity( unsigned int iSize )
	{
		if ( m_iSize >= iSize ) return true;

		if ( !m_pData )
		{
			void* p = malloc( iSize );
			if ( !p ) return false;
			m_pData = (unsigned char*) p;
			m_iSize = iSize;
			return true;
		}

		// Large blocks are moved by allocate-copy-free rather than realloc.
		if ( iSize < 0x20000000u )
		{
			void* p = realloc( m_pData, iSize );
			// A failed realloc leaves the old block valid, so the code below can still copy from
			// it.
			if ( p )
			{
				m_pData = (unsigned char*) p;
				m_iSize = iSize;
				return true;
			}
		}

		void* p = malloc( iSize );
		if ( !p ) return false;
		// The full old capacity is copied, since bytes stored through GetCurrent may not be
		// counted in m_iWritten yet.
		memcpy( p, m_pData, m_iSize );
		free( m_pData );
		m_pData = (unsigned char*) p;
		m_iSize = iSize;
		return true;
	}
}
