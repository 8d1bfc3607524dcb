// Clocks, threads, the allocator, random numbers and the call log of the
// stand-in runtime.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <netdb.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "standin/Tier0Control.h"
#include "tier0/memalloc.h"
#include "tier0/platform.h"
#include "tier0/random.h"

namespace
{
// Supplies time, memory, random numbers, thread checks, host name look-up and a log of calls, with
// controls that make answers repeatable. Time counts from a start moment taken during static
// initialisation, but Plat_FloatTime and Plat_CycleCount answer a fixed value while their override
// is set. Random numbers come from one engine behind a mutex, and host names from a table that is
// asked before the system resolver. LogCallf formats an entry and passes it to LogCall, which
// appends it to the list that the other log functions read or clear.
uint64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

const uint64_t g_StartNanoseconds = MonotonicNanoseconds();
// Taken during static initialisation, so "main" means the thread that runs it.
const pthread_t g_MainThread = pthread_self();

std::atomic<bool> g_ClockOverridden{false};
std::atomic<double> g_ClockOverride{0.0};
std::atomic<bool> g_CycleCountOverridden{false};
std::atomic<uint64_t> g_CycleCountOverride{0};

class CStandardMemAlloc final : public IMemAlloc
{
public:
    // malloc(0) may answer null, which a caller could take for a failure, so zero asks for one
    // byte.
    void* Alloc(size_t size) override { return malloc(size ? size : 1); }
    // A size of zero can make realloc free the block, so one byte is the least it is asked for.
    void* Realloc(void* memory, size_t size) override { return realloc(memory, size ? size : 1); }
    void Free(void* memory) override { free(memory); }
    // The usable size can be larger than the size that was asked for.
    size_t GetSize(void* memory) override { return memory ? malloc_usable_size(memory) : 0; }
};

CStandardMemAlloc g_StandardMemAlloc;

std::mutex& RandomMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::mt19937& RandomEngine()
{
    // The fixed seed gives each run the same sequence until RandomSeed is called.
    static std::mt19937* engine = new std::mt19937(12345u);
    return *engine;
}

struct CallLogState
{
    std::mutex mutex;
    std::vector<std::string> entries;
    // Written under the mutex; read without it only to skip formatting.
    std::atomic<bool> enabled{true};
};

CallLogState& Log()
{
    static CallLogState* log = new CallLogState;
    return *log;
}

struct HostNames
{
    std::mutex mutex;
    std::map<std::string, uint32_t> table;  // lower-case names
    bool system = false;
};

HostNames& Names()
{
    static HostNames* names = new HostNames;
    return *names;
}

// Changes A to Z only, whatever the locale. Names pass through here both when the table is filled
// and when it is searched, so case never matters.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}
} // namespace

double g_ClockSpeedMillisecondsMultiplier = 1.0e-6;  // Plat_CycleCount counts nanoseconds
IMemAlloc* g_pMemAlloc = &g_StandardMemAlloc;

double Plat_FloatTime()
{
    if (g_ClockOverridden.load(std::memory_order_acquire))
        return g_ClockOverride.load(std::memory_order_acquire);
    return double(MonotonicNanoseconds() - g_StartNanoseconds) * 1.0e-9;
}

// Ignores SetClockOverride and rounds down: 2,999,999 nanoseconds give 2.
uint64_t Plat_MSTime()
{
    return (MonotonicNanoseconds() - g_StartNanoseconds) / 1000000ull;
}

// Multiplied by g_ClockSpeedMillisecondsMultiplier, 2,500,000 ticks are 2.5 milliseconds.
uint64_t Plat_CycleCount()
{
    if (g_CycleCountOverridden.load(std::memory_order_acquire))
        return g_CycleCountOverride.load(std::memory_order_acquire);
    return MonotonicNanoseconds() - g_StartNanoseconds;
}

int Plat_GetConsoleCharNonBlocking()
{
    return 0;
}

uint64_t ThreadGetCurrentId()
{
    return uint64_t(pthread_self());
}

bool ThreadInMainThread()
{
    return pthread_equal(pthread_self(), g_MainThread) != 0;
}

void ThreadSleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RandomSeed(int seed)
{
    std::lock_guard<std::mutex> lock(RandomMutex());
    RandomEngine().seed(uint32_t(seed));
}

float RandomFloat(float minValue, float maxValue)
{
    std::lock_guard<std::mutex> lock(RandomMutex());
    // 24 random bits give a uniform float in [0, 1].
    float unit = float(RandomEngine()() >> 8) / float(0xffffff);
    // The range 10 to 20 with a unit of 0.5 gives 15; a unit of 1 gives maxValue itself, so the
    // upper end can occur.
    return minValue + (maxValue - minValue) * unit;
}

// Both ends can be drawn. An empty or reversed range answers minValue and leaves the engine's
// sequence where it was; the distribution itself requires minValue <= maxValue.
int RandomInt(int minValue, int maxValue)
{
    if (maxValue <= minValue)
        return minValue;
    std::lock_guard<std::mutex> lock(RandomMutex());
    std::uniform_int_distribution<int> dist(minValue, maxValue);
    return dist(RandomEngine());
}

// Answers from the table first and asks the system only if that is switched on. On failure
// *ipHostOrder keeps its old value.
bool Plat_ResolveHostName(const char* name, uint32_t* ipHostOrder)
{
    if (!name || !ipHostOrder)
        return false;
    // Logged before the look-up, so names that fail to resolve show up as well.
    StandIn::LogCallf("tier0.ResolveHostName(%s)", name);
    bool system = false;
    {
        std::lock_guard<std::mutex> lock(Names().mutex);
        auto it = Names().table.find(Lower(name));
        if (it != Names().table.end())
        {
            *ipHostOrder = it->second;
            return true;
        }
        // Copied out so that the mutex is free during getaddrinfo, which can block for a long
        // time.
        system = Names().system;
    }
    if (!system || !*name)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    bool resolved = false;
    for (addrinfo* entry = found; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr)
        {
            *ipHostOrder = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            resolved = true;
            break;
        }
    freeaddrinfo(found);
    return resolved;
}

namespace StandIn
{
// Replaces the whole table. Addresses must be in host order, as they are handed out unchanged; if
// two names differ only in case, the later entry wins.
void SetHostNameTable(const std::vector<std::pair<std::string, uint32_t>>& entries)
{
    std::lock_guard<std::mutex> lock(Names().mutex);
    Names().table.clear();
    for (const auto& entry : entries)
        Names().table[Lower(entry.first)] = entry.second;
}

void UseSystemHostNameResolver(bool system)
{
    std::lock_guard<std::mutex> lock(Names().mutex);
    Names().system = system;
}

namespace
{
std::atomic<EngineFactoryFn> g_EngineFactory{nullptr};
}

void SetEngineFactory(EngineFactoryFn factory)
{
    g_EngineFactory.store(factory, std::memory_order_release);
}

// Null until SetEngineFactory has been called.
EngineFactoryFn EngineFactory()
{
    return g_EngineFactory.load(std::memory_order_acquire);
}

void SetClockOverride(double seconds)
{
    // The value is stored before the flag, so a reader that sees the flag also sees the value. In
    // the other order Plat_FloatTime could briefly answer the old value. SetCycleCountOverride
    // keeps the same order.
    g_ClockOverride.store(seconds, std::memory_order_release);
    g_ClockOverridden.store(true, std::memory_order_release);
}

void SetCycleCountOverride(uint64_t ticks)
{
    g_CycleCountOverride.store(ticks, std::memory_order_release);
    g_CycleCountOverridden.store(true, std::memory_order_release);
}

void ClearCycleCountOverride()
{
    g_CycleCountOverridden.store(false, std::memory_order_release);
}

void ClearClockOverride()
{
    g_ClockOverridden.store(false, std::memory_order_release);
}

// Switching off keeps the entries already logged.
void SetCallLogging(bool enabled)
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().enabled = enabled;
}

void LogCall(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    // Checked again under the mutex, because logging may have been switched off since LogCallf
    // looked.
    if (!Log().enabled)
        return;
    Log().entries.push_back(entry);
}

void LogCallf(const char* format, ...)
{
    if (!Log().enabled.load(std::memory_order_relaxed))
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return;
    if (size_t(n) < sizeof(buffer))
    {
        LogCall(std::string(buffer, size_t(n)));
        return;
    }
    // Text of 1024 characters or more is formatted again at full size. The first pass used up the
    // argument list, so it has to be started anew.
    std::string big(size_t(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(size_t(n));
    LogCall(big);
}

std::vector<std::string> CallLog()
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    return Log().entries;
}

void ClearCallLog()
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().entries.clear();
}

// Entries keep their logged order, and an empty prefix matches each of them.
std::vector<std::string> CallLogWithPrefix(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    std::vector<std::string> out;
    for (const std::string& e : Log().entries)
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(e);
    return out;
}

// Answers the index of the first equal entry at or after start, or -1. With the log a, b, a,
// searching for a from 1 gives 2 and from 3 gives -1, so passing the last result plus one finds
// the next match.
long FindCall(const std::string& entry, size_t start)
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    for (size_t i = start; i < Log().entries.size(); ++i)
        if (Log().entries[i] == entry)
            return long(i);
    return -1;
}
} // namespace StandIn
