// Console text from scripts: the line check splits and tokenises any bytes
// without reading past its buffers, and no text in front of a line break can
// hide the blocked command on the next line.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua/ConsoleBlockList.h"
#include "tier1/convar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Console text is C text: it ends at the first zero byte.
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, strnlen(bytes, size));
    IsConCommandLineBlocked(text.c_str());

    for (const std::string& command : SplitCommandText(text.c_str()))
    {
        CCommand args;
        if (args.Tokenize(command.c_str()))
            for (int i = 0; i < args.ArgC(); ++i)
                if (std::strlen(args.Arg(i)) > command.size())
                    abort();
    }

    for (const char* next : {"\nquit", "\rQUIT x", "\n lua_run_cl \"print(1)\""})
    {
        const std::string hidden = text + next;
        if (!IsConCommandLineBlocked(hidden.c_str()))
            abort();
    }
    return 0;
}
