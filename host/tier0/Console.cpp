// Console output and fatal errors of the stand-in runtime.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "standin/Tier0Control.h"
#include "tier0/dbg.h"

namespace
{
// Formats console text, then echoes it, records it and hands it to a hook, as the shared settings
// here decide. The print functions format through FormatV and meet in Spew, while Error takes its
// own path and ends the process. The control functions in StandIn change or read the same state.
// The mutex guards every field, and hooks are copied under it but called after it is released.
struct ConsoleState
{
    std::mutex mutex;
    bool echo = true;
    bool developer = false;
    bool recording = false;
    std::vector<StandIn::SpewLine> lines;
    StandIn::SpewHook hook = nullptr;
    void* hookContext = nullptr;
    StandIn::ErrorHook errorHook = nullptr;
    int errorStatus = 1;
};

ConsoleState& State()
{
    static ConsoleState* state = new ConsoleState;  // never destroyed: used by static destructors
    return *state;
}

std::string FormatV(const char* format, va_list args)
{
    if (!format)
        return std::string();
    va_list copy;
    // The first pass uses up the copy, so args is still unread if a second pass is needed.
    va_copy(copy, args);
    char small[512];
    int n = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    // A formatting error gives an empty text.
    if (n < 0)
        return std::string();
    if (size_t(n) < sizeof(small))
        return std::string(small, size_t(n));
    // A text of 512 characters no longer fits beside its terminator and takes this path. The extra
    // byte holds the terminator and is cut off again below.
    std::string out(size_t(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    return out;
}

// Output and recording happen under one lock, so lines from several threads appear in the same
// order in both.
void Spew(StandIn::SpewKind kind, const Color& colour, std::string text)
{
    ConsoleState& s = State();
    StandIn::SpewLine line{kind, std::move(text), colour};
    StandIn::SpewHook hook;
    void* context;
    bool echo;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.hook;
        context = s.hookContext;
        echo = s.echo;
        // Only the echo is dropped here: developer messages are still recorded and still reach the
        // hook.
        if ((kind == StandIn::SpewKind::DevMsg || kind == StandIn::SpewKind::DevWarning) && !s.developer)
            echo = false;
        if (echo)
        {
            FILE* out = kind == StandIn::SpewKind::Error ? stderr : stdout;
            fwrite(line.text.data(), 1, line.text.size(), out);
            fflush(out);
        }
        if (s.recording)
            s.lines.push_back(line);
    }
    // Called without the mutex, because a hook that prints or changes a console setting locks it
    // again. A hook that prints is also called for its own line, so it must stop that recursion
    // itself.
    if (hook)
        hook(line, context);
}
} // namespace

void MsgV(const char* format, va_list args)
{
    Spew(StandIn::SpewKind::Msg, Color(255, 255, 255, 255), FormatV(format, args));
}

void WarningV(const char* format, va_list args)
{
    Spew(StandIn::SpewKind::Warning, Color(255, 90, 90, 255), FormatV(format, args));
}

void Msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MsgV(format, args);
    va_end(args);
}

void ConMsg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MsgV(format, args);
    va_end(args);
}

void Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WarningV(format, args);
    va_end(args);
}

void DevMsg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Spew(StandIn::SpewKind::DevMsg, Color(255, 255, 255, 255), FormatV(format, args));
    va_end(args);
}

void DevWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Spew(StandIn::SpewKind::DevWarning, Color(255, 90, 90, 255), FormatV(format, args));
    va_end(args);
}

void ConColorMsg(const Color& colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Spew(StandIn::SpewKind::Colour, colour, FormatV(format, args));
    va_end(args);
}

// Does not return: the text is recorded, written to stderr and given to the error hook, and then
// the process ends.
void Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    ConsoleState& s = State();
    StandIn::ErrorHook hook;
    int status;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.errorHook;
        status = s.errorStatus;
    }
    // The text always reaches stderr, also when echo is off, so a dying
    // process says why.
    std::string shown = text;
    // The added newline is for stderr only; the record and the hook get the text as formatted.
    if (shown.empty() || shown.back() != '\n')
        shown += '\n';
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.recording)
            s.lines.push_back({StandIn::SpewKind::Error, text, Color(255, 0, 0, 255)});
    }
    // _exit does not flush stdio buffers, so pending output must be written out now; this also
    // puts it ahead of the error text.
    fflush(stdout);
    fwrite(shown.data(), 1, shown.size(), stderr);
    fflush(stderr);
    // The mutex is free here, so the hook can still call ConsoleLines or ConsoleText.
    if (hook)
        hook(text.c_str());
    // Skips static destructors and atexit handlers, which exit would run while other threads may
    // still be working.
    _exit(status);
}

namespace StandIn
{
void SetConsoleEcho(bool echo)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().echo = echo;
}

void SetDeveloperMode(bool developer)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().developer = developer;
}

// Switching recording off keeps the lines gathered so far; ClearConsole drops them.
void SetConsoleRecording(bool record)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().recording = record;
}

// Answers a copy, so the caller can walk it while other threads go on printing.
std::vector<SpewLine> ConsoleLines()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().lines;
}

std::string ConsoleText()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    std::string out;
    for (const SpewLine& line : State().lines)
        out += line.text;
    return out;
}

void ClearConsole()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lines.clear();
}

// Hook and context change under one lock, so Spew cannot pair a new hook with an old context. Spew
// calls its copies after unlocking, so a call with the old pair may still be running when this
// returns, and the old context must outlive it.
void SetSpewHook(SpewHook hook, void* context)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().hook = hook;
    State().hookContext = context;
}

void SetErrorHook(ErrorHook hook)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().errorHook = hook;
}

void SetErrorExitStatus(int status)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Status 0 would report success for a fatal error, so it becomes 1; a status of 3 stays 3.
    State().errorStatus = status == 0 ? 1 : status;
}
} // namespace StandIn
