#pragma once

#include "Vantor/Common.h"

#include <string>

namespace Vantor
{
	// A block of bytes with one position shared by reading and writing and a
	// written length. A plain Buffer never owns its memory; reads are bounded by
	// the capacity, not by the written length.
	class VANTOR_EXPORT Buffer
	{
	public:
		Buffer();
		Buffer( void* pData, int iLength );
		virtual ~Buffer();

		// Position and written length back to 0; memory and capacity stay.
		virtual void Clear();

		// True when the block can hold iSize bytes. External memory never grows,
		// and a request for exactly its capacity is refused.
		virtual bool EnsureCapacity( unsigned int iSize );

		void SetExternalBuffer( void* pData, int iLength );

		unsigned int GetSize() const { return m_iSize; }
		unsigned int GetPos() const { return m_iPos; }
		unsigned int GetWritten() const { return m_iWritten; }

		void* GetBase( unsigned int iOffset = 0 ) const;
		void* GetCurrent() const;

		bool SetPos( unsigned int iPos );
		void SetWritten( unsigned int iWritten );

		// All or nothing: the count read, or 0 when it would pass the capacity.
		unsigned int Read( void* pDest, int iCount );

		// Nothing happens (and nothing is reported) when the capacity is refused.
		void Write( const void* pData, unsigned int iCount );
		void WriteBuffer( const Buffer& other );
		unsigned int WriteString( const std::string& str, bool bTerminate = true );
		std::string ReadString();

		void MoveMem( unsigned int iFrom, unsigned int iCount, unsigned int iTo );
		void TrimLeft( unsigned int iCount );

	protected:
		unsigned char* m_pData;
		unsigned int m_iSize;
		unsigned int m_iPos;
		unsigned int m_iWritten;
	};

	// A Buffer owning heap memory that grows to exactly the size asked for.
	class VANTOR_EXPORT AutoBuffer : public Buffer
	{
	public:
		explicit AutoBuffer( int iInitialSize = 32 );
		~AutoBuffer() override;

		// Frees the memory: capacity, position and written length become 0.
		void Clear() override;
		bool EnsureCapacity( unsigned int iSize ) override;

	private:
		AutoBuffer( const AutoBuffer& ) = delete;
		AutoBuffer& operator=( const AutoBuffer& ) = delete;
	};
}
