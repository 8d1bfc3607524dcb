#pragma once

// Everything of the utility library in one include.
#include "Vantor/Common.h"
#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Console/Console.h"
#include "Vantor/Debug/Debug.h"
#include "Vantor/File/File.h"
#include "Vantor/Hasher/Hasher.h"
#include "Vantor/Hashes/CRC32.h"
#include "Vantor/Hashes/MD5.h"
#include "Vantor/Math/Random.h"
#include "Vantor/Output/Output.h"
#include "Vantor/Platform/Platform.h"
#include "Vantor/Startup/Startup.h"
#include "Vantor/String/String.h"
#include "Vantor/Threads/Mutex.h"
#include "Vantor/Threads/Thread.h"
#include "Vantor/Threads/tthread.h"
