// The process command line of the stand-in runtime.
#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "tier0/icommandline.h"

namespace
{
// Keeps a command line as a list of tokens plus one joined text, and answers look-ups of switches
// and their values. The CreateCmdLine overloads fill the list, AppendParm and RemoveParm edit it,
// and each change ends in Rebuild so that the text follows the list. Look-ups go through Find,
// which skips index 0, the program's place, so 0 can mean "not found". A token that starts with -
// or + counts as a switch, not as a value. One mutex guards both members; returned pointers point
// into them and hold only until the next change.
class CCommandLine final : public ICommandLine
{
public:
    // Splits at blanks; a token that opens with a quote runs to the next quote and may hold
    // blanks. The text app "my map" -w 640 gives app, my map, -w and 640. Null counts as an empty
    // text and leaves no tokens.
    void CreateCmdLine(const char* commandLine) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Parms.clear();
        const char* p = commandLine ? commandLine : "";
        while (*p)
        {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
                ++p;
            // Blanks at the end of the text stop here; without this check they would add an empty
            // token.
            if (!*p)
                break;
            std::string token;
            if (*p == '"')
            {
                ++p;
                while (*p && *p != '"')
                    token += *p++;
                // When the closing quote is missing, p already stands on the terminator and must
                // not move past it.
                if (*p == '"')
                    ++p;
            }
            else
            {
                while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
                    token += *p++;
            }
            m_Parms.push_back(token);
        }
        Rebuild();
    }

    void CreateCmdLine(int argc, const char* const* argv) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Parms.clear();
        // A null entry becomes an empty token, so the later ones keep their index.
        for (int i = 0; i < argc; ++i)
            m_Parms.emplace_back(argv[i] ? argv[i] : "");
        Rebuild();
    }

    const char* GetCmdLine() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Text.c_str();
    }

    int FindParm(const char* name) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return Find(name);
    }

    const char* CheckParm(const char* name, const char** value) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Cleared first, so a missing switch or one without a value never leaves the caller's old
        // pointer in place.
        if (value)
            *value = nullptr;
        int i = Find(name);
        if (!i)
            return nullptr;
        if (value && size_t(i + 1) < m_Parms.size())
        {
            const std::string& next = m_Parms[size_t(i + 1)];
            if (next.empty() || (next[0] != '-' && next[0] != '+'))
                *value = next.c_str();
        }
        return m_Parms[size_t(i)].c_str();
    }

    const char* ParmValue(const char* name, const char* defaultValue) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::string* v = ValueOf(name);
        return v ? v->c_str() : defaultValue;
    }

    int ParmValue(const char* name, int defaultValue) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::string* v = ValueOf(name);
        // With -w 640 the answer is 640. A value that is not a number gives 0, not the default,
        // because atoi reports no error.
        return v ? atoi(v->c_str()) : defaultValue;
    }

    float ParmValue(const char* name, float defaultValue) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::string* v = ValueOf(name);
        return v ? float(atof(v->c_str())) : defaultValue;
    }

    int ParmCount() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return int(m_Parms.size());
    }

    const char* GetParm(int index) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (index < 0 || size_t(index) >= m_Parms.size())
            return "";
        return m_Parms[size_t(index)].c_str();
    }

    void AppendParm(const char* name, const char* value) override
    {
        if (!name || !*name)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Index 0 must be taken first, or a new switch would land there and Find would never see
        // it.
        if (m_Parms.empty())
            m_Parms.emplace_back("");
        int i = Find(name);
        if (i)
        {
            // Replace an existing value, or add one.
            bool hasValue = size_t(i + 1) < m_Parms.size() && !m_Parms[size_t(i + 1)].empty() &&
                            m_Parms[size_t(i + 1)][0] != '-' && m_Parms[size_t(i + 1)][0] != '+';
            if (value && *value)
            {
                // Setting -w to 800 turns app -w 640 into app -w 800, and app -w -h into app -w
                // 800 -h.
                if (hasValue)
                    m_Parms[size_t(i + 1)] = value;
                else
                    m_Parms.insert(m_Parms.begin() + i + 1, value);
            }
        }
        else
        {
            m_Parms.emplace_back(name);
            if (value && *value)
                m_Parms.emplace_back(value);
        }
        Rebuild();
    }

    void RemoveParm(const char* name) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int i;
        // Find reports the first match only, so this repeats until no copy is left: app -w 640 -h
        // -w 800 becomes app -h -w 800, then app -h.
        while ((i = Find(name)) != 0)
        {
            size_t end = size_t(i) + 1;
            if (end < m_Parms.size() && !m_Parms[end].empty() && m_Parms[end][0] != '-' && m_Parms[end][0] != '+')
                ++end;
            m_Parms.erase(m_Parms.begin() + i, m_Parms.begin() + long(end));
        }
        Rebuild();
    }

private:
    // Ignores case and answers the first match. The caller must already hold m_Mutex, which is not
    // recursive; the same goes for ValueOf and Rebuild.
    int Find(const char* name) const
    {
        if (!name)
            return 0;
        for (size_t i = 1; i < m_Parms.size(); ++i)
            if (strcasecmp(m_Parms[i].c_str(), name) == 0)
                return int(i);
        return 0;
    }

    // Null when the switch is missing, stands last or is followed by another switch. A value such
    // as -5 therefore reads as a switch, while an empty token is a valid value.
    const std::string* ValueOf(const char* name) const
    {
        int i = Find(name);
        if (!i || size_t(i + 1) >= m_Parms.size())
            return nullptr;
        const std::string& next = m_Parms[size_t(i + 1)];
        if (!next.empty() && (next[0] == '-' || next[0] == '+'))
            return nullptr;
        return &next;
    }

    void Rebuild()
    {
        m_Text.clear();
        for (size_t i = 0; i < m_Parms.size(); ++i)
        {
            if (i)
                m_Text += ' ';
            // Without quotes, a token with a space would split in two and an empty one would
            // vanish if the text were parsed again.
            bool quote = m_Parms[i].find(' ') != std::string::npos || m_Parms[i].empty();
            if (quote)
                m_Text += '"';
            m_Text += m_Parms[i];
            if (quote)
                m_Text += '"';
        }
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Parms;
    std::string m_Text;
};
} // namespace

ICommandLine* CommandLine()
{
    // Never deleted, so it stays usable while static objects are being destroyed.
    static CCommandLine* commandLine = new CCommandLine;
    return commandLine;
}
