/*
 * Keeps one process-wide flag that Shutdown raises and Startup lowers again.
 */
#include "Vantor/Startup/Startup.h"

namespace Vantor
{
	static bool s_bShuttingDown = false;

	void Startup()
	{
		s_bShuttingDown = false;
	}

	void Shutdown()
	{
		s_bShuttingDown = true;
	}

	bool IsShuttingDown()
	{
		return s_bShuttingDown;
	}
}
