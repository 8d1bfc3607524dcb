#include "Vantor/Compression/ExtractionThread.h"

#include "Vantor/File/File.h"

#include <exception>

namespace Vantor
{
	namespace Compression
	{
		// Copies the packed data into the job's own buffer; false when the copy
		// could not be had.
		static bool CopyInto( Vantor::AutoBuffer& buffer, const void* pData, unsigned int iLength )
		{
			if ( iLength == 0 ) return true;
			if ( !pData ) return false;
			buffer.Write( pData, iLength );
			return buffer.GetWritten() == iLength;
		}

		// Reads a field the worker shares with the owner, under the job's lock.
		template <class T>
		static T ReadLocked( Vantor::Threads::Thread& thread, const T& field )
		{
			thread.Lock();
			T value = field;
			thread.Unlock();
			return value;
		}

		// Publishes the job's outcome under its lock. Nothing of the job is
		// touched after the lock is released: the owner may destroy it as soon
		// as it sees the job finished.
		static void MarkFinished( Vantor::Threads::Thread& thread, bool& bFinished, bool& bSuccess, bool bOk )
		{
			thread.Lock();
			bSuccess = bOk;
			bFinished = true;
			thread.Unlock();
		}

		namespace LZMA
		{
			ExtractionThread::ExtractionThread( const void* pData, unsigned int iLength, const std::string& strFileName )
				: m_strFileName( strFileName ), m_Data( 32 ), m_bFinished( false ), m_bSuccess( false ), m_fProgress( 0.0f )
			{
				if ( !CopyInto( m_Data, pData, iLength ) ) m_Data.Clear();
			}

			ExtractionThread::~ExtractionThread() {}

			void ExtractionThread::Run()
			{
				bool bOk = false;
				try
				{
					if ( m_Data.GetWritten() > 0 )
						bOk = ExtractToFile( m_Data.GetBase(), m_Data.GetWritten(), m_strFileName, this );
				}
				catch ( const std::exception& )
				{
					// Out of memory on this thread ends the job, not the process.
					bOk = false;
				}
				m_Data.Clear();
				MarkFinished( *this, m_bFinished, m_bSuccess, bOk );
			}

			void ExtractionThread::Fail()
			{
				m_Data.Clear();
				MarkFinished( *this, m_bFinished, m_bSuccess, false );
			}

			bool ExtractionThread::Finished()
			{
				return ReadLocked( *this, m_bFinished );
			}

			void ExtractionThread::Destroy()
			{
				delete this;
			}

			bool ExtractionThread::Success()
			{
				return ReadLocked( *this, m_bSuccess );
			}

			float ExtractionThread::GetProgress()
			{
				return ReadLocked( *this, m_fProgress );
			}

			bool ExtractionThread::OnProgress( float fProgress, unsigned int, unsigned int )
			{
				Lock();
				m_fProgress = fProgress;
				Unlock();
				return true;
			}

			Job* ExtractInThread( const void* pData, unsigned int iLength, const std::string& strFileName )
			{
				ExtractionThread* pJob = new ExtractionThread( pData, iLength, strFileName );
				if ( !pJob->StartInThreadAndDetatch() ) pJob->Fail();
				return pJob;
			}
		}

		namespace FastLZ
		{
			ExtractionThread::ExtractionThread( const void* pData, unsigned int iLength, unsigned int iSizeHint,
												const std::string& strFileName )
				: m_strFileName( strFileName ), m_Data( 32 ), m_iSizeHint( iSizeHint ), m_bFinished( false ), m_bSuccess( false )
			{
				if ( !CopyInto( m_Data, pData, iLength ) ) m_Data.Clear();
			}

			ExtractionThread::~ExtractionThread() {}

			// Writes the whole block; a short write or a failed close removes the
			// file again.
			static bool WriteFile( const std::string& strFileName, const Vantor::Buffer& data )
			{
				if ( Vantor::File::WriteFromBuffer( strFileName, data ) ) return true;
				Vantor::File::RemoveFile( strFileName );
				return false;
			}

			void ExtractionThread::Run()
			{
				bool bOk = false;
				try
				{
					Vantor::AutoBuffer output( 0 );
					if ( m_iSizeHint != 0 ) output.EnsureCapacity( m_iSizeHint );
					if ( m_Data.GetWritten() > 0 && Extract( m_Data.GetBase(), m_Data.GetWritten(), output ) )
						bOk = WriteFile( m_strFileName, output );
				}
				catch ( const std::exception& )
				{
					bOk = false;
				}
				m_Data.Clear();
				MarkFinished( *this, m_bFinished, m_bSuccess, bOk );
			}

			void ExtractionThread::Fail()
			{
				m_Data.Clear();
				MarkFinished( *this, m_bFinished, m_bSuccess, false );
			}

			bool ExtractionThread::Finished()
			{
				return ReadLocked( *this, m_bFinished );
			}

			void ExtractionThread::Destroy()
			{
				delete this;
			}

			bool ExtractionThread::Success()
			{
				return ReadLocked( *this, m_bSuccess );
			}

			float ExtractionThread::GetProgress()
			{
				return 0.5f;
			}

			Job* ExtractInThread( const void* pData, unsigned int iLength, unsigned int iSizeHint, const std::string& strFileName )
			{
				ExtractionThread* pJob = new ExtractionThread( pData, iLength, iSizeHint, strFileName );
				if ( !pJob->StartInThreadAndDetatch() ) pJob->Fail();
				return pJob;
			}
		}
	}
}
