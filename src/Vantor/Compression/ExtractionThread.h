#pragma once

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Compression/Compression.h"
#include "Vantor/Threads/Thread.h"

#include <string>

namespace Vantor
{
	namespace Compression
	{
		namespace LZMA
		{
			// A background extraction of one LZMA block into a file. The worker
			// and the owner share only the finished, success and progress fields,
			// each read and written under the thread's lock.
			class VANTOR_EXPORT ExtractionThread : public Vantor::Threads::Thread, public Job, public ProgressCallback
			{
			public:
				ExtractionThread( const void* pData, unsigned int iLength, const std::string& strFileName );
				~ExtractionThread() override;

				void Run() override;

				bool Finished() override;
				void Destroy() override;
				bool Success() override;
				float GetProgress() override;

				bool OnProgress( float fProgress, unsigned int iTotal, unsigned int iDone ) override;

				// Ends the job with failure without running it (its thread could
				// not be started).
				void Fail();

			private:
				std::string m_strFileName;
				Vantor::AutoBuffer m_Data;
				bool m_bFinished;
				bool m_bSuccess;
				float m_fProgress;
			};
		}

		namespace FastLZ
		{
			// A background extraction of one FastLZ stream into a file. Its
			// progress is not measured: GetProgress is always one half.
			class VANTOR_EXPORT ExtractionThread : public Vantor::Threads::Thread, public Job
			{
			public:
				ExtractionThread( const void* pData, unsigned int iLength, unsigned int iSizeHint, const std::string& strFileName );
				~ExtractionThread() override;

				void Run() override;

				bool Finished() override;
				void Destroy() override;
				bool Success() override;
				float GetProgress() override;

				void Fail();

			private:
				std::string m_strFileName;
				Vantor::AutoBuffer m_Data;
				unsigned int m_iSizeHint;
				bool m_bFinished;
				bool m_bSuccess;
			};
		}
	}
}
