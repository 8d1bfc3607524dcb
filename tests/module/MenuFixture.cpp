/*
 * Gives a scenario its own copy of the game folder, an engine host with foyer.so loaded into it,
 * and emptied call and console records. SetUp must have made the folder before MakeHost builds a
 * host over it; Start then adds Init and StartLua. The log helpers read records that outlive the
 * host, which is why SetUp clears them and TearDown can still print them for a failed test.
 * Variables the module doesn't export are found by reading the symbol table from its file and
 * adding the address it was loaded at.
 */
#include "MenuFixture.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdlib.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin/Tier0Control.h"

namespace fs = std::filesystem;

void MenuTest::SetUp()
{
    const std::string modulePath = Harness::ExecutableDir() + "/foyer.so";
    // RTLD_NOLOAD loads nothing and only asks whether the module is there. A hit still takes a
    // reference, which dlclose gives back.
    if (void* loaded = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose(loaded);
        FAIL() << "foyer.so of an earlier test is still loaded: run each test in a process of its own "
                  "(ctest does, or use --gtest_filter)";
    }

    m_pGameDir = std::make_unique<TempDir>();
    fs::copy(FOYER_MODULE_TEST_CONTENT, GameDir(), fs::copy_options::recursive);

    // Recording starts before a host exists, so output from loading the module is caught too.
    StandIn::SetConsoleRecording(true);
    StandIn::ClearConsole();
    StandIn::ClearCallLog();
}

void MenuTest::TearDown()
{
    if (HasFailure())
    {
        std::string log;
        for (const std::string& entry : StandIn::CallLog())
            log += "  " + entry + "\n";
        ADD_FAILURE() << "call log:\n" << log;
    }
    // The host works over the folder, so it goes first. Both resets also work on null, as when
    // SetUp failed early.
    host.reset();
    m_pGameDir.reset();
}

void MenuTest::WriteGameFile(const std::string& relativePath, const std::string& contents)
{
    m_pGameDir->Write(relativePath, contents);
}

void MenuTest::RemoveGameFile(const std::string& relativePath)
{
    // A file that isn't there is no error; other failures throw.
    fs::remove(m_pGameDir->File(relativePath));
}

Harness::Host& MenuTest::MakeHost(const std::vector<std::string>& switches)
{
    // Set before the host is made and the module loaded, so both can already see the switches.
    Harness::Host::SetCommandLine(switches);
    host = std::make_unique<Harness::Host>(GameDir());
    host->EnableScriptCallLog();
    std::string error;
    // ASSERT can't be used in a function that returns a value, so a failed load is recorded and
    // the test goes on.
    EXPECT_TRUE(host->LoadModule(&error)) << error;
    return *host;
}

Harness::Host& MenuTest::Start(const std::vector<std::string>& switches)
{
    MakeHost(switches);
    EXPECT_TRUE(host->Init());
    host->StartLua();
    return *host;
}

std::vector<std::string> MenuTest::Log(const std::string& prefix)
{
    return prefix.empty() ? StandIn::CallLog() : StandIn::CallLogWithPrefix(prefix);
}

std::vector<std::string> MenuTest::ScriptLog()
{
    std::vector<std::string> entries;
    // The 4 is the length of "lua.", so "lua.GameDetails" becomes "GameDetails".
    for (const std::string& entry : StandIn::CallLogWithPrefix("lua."))
        entries.push_back(entry.substr(4));
    return entries;
}

void MenuTest::ClearLog()
{
    StandIn::ClearCallLog();
}

std::string MenuTest::ConsoleText()
{
    return StandIn::ConsoleText();
}

std::vector<std::string> MenuTest::ConsoleLines()
{
    std::vector<std::string> lines;
    for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
        lines.push_back(line.text);
    return lines;
}

const void* MenuTest::ModuleVariable(const char* name)
{
    const std::string path = Harness::ExecutableDir() + "/foyer.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
    {
        ADD_FAILURE() << "foyer.so is not loaded";
        return nullptr;
    }
    link_map* map = nullptr;
    const bool mapped = dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map;
    // The map stays valid after this, because the reference that had the module loaded before this
    // call still holds it.
    dlclose(module);
    if (!mapped)
    {
        ADD_FAILURE() << "no link map for foyer.so";
        return nullptr;
    }

    // A full symbol table isn't mapped when a library is loaded, so it has to come from the file.
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // The size test comes first, so the header is not read from a file too short to hold one.
    if (image.size() < sizeof(Elf64_Ehdr) || memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + size_t(header->e_shnum) * sizeof(Elf64_Shdr) > image.size())
    {
        ADD_FAILURE() << path << " is not a 64-bit ELF file";
        return nullptr;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i)
    {
        const Elf64_Shdr& symbols = sections[i];
        // For a symbol table, sh_link is the index of the section with its names, so it is checked
        // before it is used as one.
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header->e_shnum ||
            symbols.sh_offset + symbols.sh_size > image.size())
            continue;
        const Elf64_Shdr& names = sections[symbols.sh_link];
        if (names.sh_offset + names.sh_size > image.size())
            continue;
        const auto* first = reinterpret_cast<const Elf64_Sym*>(image.data() + symbols.sh_offset);
        const size_t count = symbols.sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s)
        {
            const Elf64_Sym& symbol = first[s];
            if ((ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT && ELF64_ST_TYPE(symbol.st_info) != STT_FUNC) ||
                symbol.st_name >= names.sh_size)
                continue;
            const char* symbolName = image.data() + names.sh_offset + symbol.st_name;
            // Symbol values count from the load base: value 0x4010 at base 0x7f0000000000 gives
            // 0x7f0000004010. The first match wins if several symbols share the name.
            if (strcmp(symbolName, name) == 0)
                return reinterpret_cast<const void*>(map->l_addr + symbol.st_value);
        }
    }
    ADD_FAILURE() << "no variable " << name << " in the symbol table of " << path;
    return nullptr;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_Name(name)
{
    const char* old = getenv(name);
    // Tells an unset variable from an empty one, so the destructor can restore either.
    m_bHad = old != nullptr;
    if (old)
        m_Old = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_bHad)
        setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}
