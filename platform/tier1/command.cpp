// Tokenising of one console command line.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>
#include <vector>

#include "tier1/convar.h"

// Turns console text into commands and arguments. SplitCommandText cuts a block of text into
// single commands, and Tokenize breaks one such line into arguments. Tokenize keeps two copies:
// the untouched line, which ArgS and GetCommandString read, and a buffer of null-terminated tokens
// that the argument pointers refer to. The accessors check the argument count first, and the
// strings they return from these buffers last until the next Tokenize or Reset.
CCommand::CCommand() = default;

CCommand::CCommand(int argc, const char* const* argv)
{
    // Build the line from the given arguments, quoting those with spaces.
    std::string line;
    for (int i = 0; i < argc; ++i)
    {
        if (i)
            line += ' ';
        const char* a = argv[i] ? argv[i] : "";
        // Empty arguments are quoted too, or they would vanish between two spaces: {"say", "hi
        // there", ""} becomes say "hi there" "".
        bool quote = !*a || strpbrk(a, " \t") != nullptr;
        if (quote)
            line += '"';
        line += a;
        if (quote)
            line += '"';
    }
    Tokenize(line.c_str());
}

void CCommand::Reset()
{
    m_nArgc = 0;
    m_nArgv0Size = 0;
    m_pArgSBuffer[0] = 0;
    m_pArgvBuffer[0] = 0;
}

static bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool CCommand::Tokenize(const char* text)
{
    Reset();
    if (!text)
        return false;
    // The text must not point into this object's own buffers, because Reset has already emptied
    // them. A line that is too long is refused whole and leaves zero arguments.
    size_t len = strlen(text);
    if (len >= size_t(COMMAND_MAX_LENGTH))
        return false;
    memcpy(m_pArgSBuffer, text, len + 1);

    const char* p = m_pArgSBuffer;
    char* out = m_pArgvBuffer;
    char* outEnd = m_pArgvBuffer + COMMAND_MAX_LENGTH;
    while (m_nArgc < COMMAND_MAX_ARGC)
    {
        while (*p && IsSpace(*p))
            ++p;
        if (!*p)
            break;
        if (p[0] == '/' && p[1] == '/')
            break;
        // Offset of the second argument in the raw line, opening quote included. For say "a b" it
        // is 4, so ArgS returns "a b" with its quotes.
        if (m_nArgc == 1)
            m_nArgv0Size = int(p - m_pArgSBuffer);
        char* start = out;
        if (*p == '"')
        {
            ++p;
            // A missing closing quote lets the token run to the end of the text. The bound leaves
            // one byte for the terminator.
            while (*p && *p != '"' && out < outEnd - 1)
                *out++ = *p++;
            if (*p == '"')
                ++p;
        }
        else
        {
            while (*p && !IsSpace(*p) && out < outEnd - 1)
            {
                // A quote inside a word ends it and starts the next token, so a"b c" gives a and b
                // c.
                if (p[0] == '"')
                    break;
                *out++ = *p++;
            }
        }
        *out++ = 0;
        m_ppArgv[m_nArgc++] = start;
        if (out >= outEnd)
            break;
    }
    if (m_nArgc <= 1)
        m_nArgv0Size = int(len);
    return true;
}

const char** CCommand::ArgV() const
{
    return m_nArgc ? const_cast<const char**>(m_ppArgv) : nullptr;
}

const char* CCommand::ArgS() const
{
    return m_nArgc > 1 ? m_pArgSBuffer + m_nArgv0Size : "";
}

const char* CCommand::GetCommandString() const
{
    return m_nArgc ? m_pArgSBuffer : "";
}

const char* CCommand::Arg(int index) const
{
    if (index < 0 || index >= m_nArgc)
        return "";
    return m_ppArgv[index];
}

const char* CCommand::FindArg(const char* name) const
{
    // Starts after the command name and stops before the last argument, which has no value after
    // it. With map x -players 8, looking up -PLAYERS gives 8.
    for (int i = 1; i + 1 < m_nArgc; ++i)
        if (strcasecmp(m_ppArgv[i], name) == 0)
            return m_ppArgv[i + 1];
    return nullptr;
}

int CCommand::FindArgInt(const char* name, int defaultValue) const
{
    const char* v = FindArg(name);
    // The default covers a missing name; a value that isn't a number gives 0 from atoi.
    return v ? atoi(v) : defaultValue;
}

std::vector<std::string> SplitCommandText(const char* text)
{
    std::vector<std::string> commands;
    std::string current;
    bool quoted = false;
    auto finish = [&]() {
        // Blank commands are dropped.
        if (current.find_first_not_of(" \t\r\n\f\v") != std::string::npos)
            commands.push_back(current);
        current.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p)
    {
        const char c = *p;
        if (c == '\n' || c == '\r')
        {
            // A line break ends a command even inside quotes.
            quoted = false;
            finish();
            continue;
        }
        if (c == '"')
        {
            // Quotes stay in the command text; while one is open, semicolons and slashes are plain
            // characters.
            quoted = !quoted;
            current += c;
            continue;
        }
        if (!quoted && c == '/' && p[1] == '/')
        {
            // A comment runs to the end of the line.
            while (p[1] && p[1] != '\n' && p[1] != '\r')
                ++p;
            continue;
        }
        if (!quoted && c == ';')
        {
            finish();
            continue;
        }
        current += c;
    }
    // The last command needs no separator after it.
    finish();
    return commands;
}
