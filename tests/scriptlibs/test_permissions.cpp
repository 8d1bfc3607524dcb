// The permissions library through the script API: grants, revokes, listings,
// the saved file, Connect, and the change hook.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "ScriptLibTest.h"

namespace
{
class PermissionsTest : public ScriptLibTest
{
protected:
    void Connect(const std::string& address)
    {
        host->engine.client.connected = true;
        host->engine.client.channel.address = address;
    }
    void Disconnect() { host->engine.client.connected = false; }

    std::string SavedFile()
    {
        std::ifstream in(GameDir() + "/settings/permissions.bin", std::ios::binary);
        if (!in)
            return "<none>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // "OnPermissionsChanged" hook calls since the last ClearLog.
    static int Changes()
    {
        const auto log = ScriptLog();
        return int(std::count(log.begin(), log.end(), "hook.Call(OnPermissionsChanged)"));
    }

    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> texts;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            texts.push_back(report.message);
        host->services.reporter.luaErrors.clear();
        return texts;
    }

    static std::string U32(uint32_t v)
    {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    }
};

TEST_F(PermissionsTest, TheSavedFileHoldsThePermanentGrantsInMapOrder)
{
    Start();
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    Connect("5.6.7.8:27015");
    ASSERT_TRUE(host->RunLua("permissions.Grant('voicerecord') permissions.Grant('motionsensor')"));
    Connect("1.2.3.4:27015");
    ASSERT_TRUE(host->RunLua("permissions.Grant('connect')"));
    // Kept for the process, never saved: "loopback", and an entry revoked to mask 0.
    Connect("loopback");
    ASSERT_TRUE(host->RunLua("permissions.Grant('connect')"));
    Connect("9.9.9.9:27015");
    ASSERT_TRUE(host->RunLua("permissions.Grant('connect') permissions.Revoke('connect')"));

    EXPECT_EQ(SavedFile(), U32(2) + std::string("1.2.3.4:27015\0", 14) + U32(1) + std::string("5.6.7.8:27015\0", 14) +
                               U32(0x42));
    EXPECT_EQ(host->Eval("show(permissions.GetAll())"),
              "{permanent={1.2.3.4:27015=\"connect\",5.6.7.8:27015=\"voicerecord,motionsensor\",loopback=\"connect\"},"
              "temporary={}}");
    Connect("loopback");
    EXPECT_EQ(host->Eval("permissions.IsGranted('connect')"), "true");
}

TEST_F(PermissionsTest, GrantsRevokesAndListingsAsScriptsSeeThem)
{
    Start();
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    Connect("1.2.3.4:27015");
    struct Step
    {
        const char* code;
        const char* result;   // show() of the code's result
        int changes;          // hook calls the step makes
        const char* file;     // the saved file's entry for the address after the step ("" none, null unchanged)
    };
    const Step steps[] = {
        {"permissions.IsGranted('voicerecord')", "boolean:false", 0, nullptr},
        // temporary: granted, the file untouched
        {"permissions.Grant('voicerecord', true)", "nil:nil", 1, nullptr},
        {"permissions.IsGranted('voicerecord')", "boolean:true", 0, nullptr},
        {"permissions.GetAll()", "{permanent={},temporary={1.2.3.4:27015=\"voicerecord\"}}", 0, nullptr},
        // permanent: the file holds mask 2
        {"permissions.Grant('voicerecord', false)", "nil:nil", 1, "\x02"},
        {"permissions.Grant('motionsensor')", "nil:nil", 1, "\x42"},
        {"permissions.Grant('connect')", "nil:nil", 1, "\x43"},
        {"permissions.GetAll().permanent", "{1.2.3.4:27015=\"connect,voicerecord,motionsensor\"}", 0, nullptr},
        {"permissions.Revoke('voicerecord')", "nil:nil", 1, "\x41"},
        {"permissions.GetAll()", "{permanent={1.2.3.4:27015=\"connect,motionsensor\"},temporary={}}", 0, nullptr},
        {"permissions.IsGranted('voicerecord')", "boolean:false", 0, nullptr},
        // names only listings show are refused
        {"permissions.Grant('javascript')", "nil:nil", 0, nullptr},
        {"permissions.IsGranted('filewrite')", "boolean:false", 0, nullptr},
        {"permissions.Revoke('Connect')", "nil:nil", 0, nullptr},
        // another address, given explicitly
        {"permissions.Revoke('connect', '1.2.3.4:27015')", "nil:nil", 1, "\x40"},
        {"permissions.Revoke('motionsensor', '1.2.3.4:27015')", "nil:nil", 1, ""},
        {"permissions.GetAll()", "{permanent={},temporary={}}", 0, nullptr},
        {"permissions.Revoke('connect', 'never.granted:1')", "nil:nil", 1, ""},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.code);
        const std::string before = SavedFile();
        ClearLog();
        EXPECT_EQ(host->Eval(std::string("show(") + s.code + ")"), s.result);
        EXPECT_EQ(Changes(), s.changes);
        if (!s.file)
            EXPECT_EQ(SavedFile(), before);
        else if (!*s.file)
            EXPECT_EQ(SavedFile(), U32(0));
        else
            EXPECT_EQ(SavedFile(), U32(1) + std::string("1.2.3.4:27015\0", 14) + std::string(s.file) + std::string(3, '\0'));
    }
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].find("Invalid permission 'javascript'!"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("Invalid permission 'filewrite'!"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("Invalid permission 'Connect'!"), std::string::npos) << reports[2];

    // Without a server: nothing is granted or revoked, nothing reported.
    Disconnect();
    ClearLog();
    EXPECT_EQ(host->Eval("permissions.IsGranted('connect')"), "false");
    ASSERT_TRUE(host->RunLua("permissions.Grant('connect') permissions.Revoke('connect') permissions.Grant('javascript')"));
    EXPECT_EQ(Changes(), 0);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(host->Eval("show(permissions.GetAll())"), "{permanent={},temporary={}}");
}

TEST_F(PermissionsTest, ConnectRunsOneCommandAndGrantsATemporaryConnect)
{
    Start();
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    struct Case
    {
        const char* address;  // as Lua source
        const char* command;  // null: nothing runs
    };
    const Case cases[] = {
        {"'1.2.3.4:27015;quit'", nullptr},
        {"'1.2.3.4:27015\\nquit'", nullptr},
        {"'1.2.3.4:27015\\rquit'", nullptr},
        {"' 1.2.3.4:27015; '", "connect 1.2.3.4:27015 serverbrowser\n"},
        {"'\\t;;5.6.7.8:1;\\t'", "connect 5.6.7.8:1 serverbrowser\n"},
        {"'host.name:27016'", "connect host.name:27016 serverbrowser\n"},
        // a command that would be cut short runs nothing
        {"('a'):rep(240)", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        ClearLog();
        ASSERT_TRUE(host->RunLua(std::string("permissions.Connect(") + c.address + ", 'ignored')"));
        const auto commands = Log("engine.ExecuteClientCommand");
        if (c.command)
        {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], std::string("engine.ExecuteClientCommand(") + c.command + ")");
        }
        else
            EXPECT_TRUE(commands.empty());
        EXPECT_EQ(Changes(), 0);
        EXPECT_TRUE(Log("filesystem.WriteFile").empty());
    }
    EXPECT_EQ(host->Eval("show(permissions.GetAll())"),
              "{permanent={},temporary={1.2.3.4:27015=\"connect\",5.6.7.8:1=\"connect\",host.name:27016=\"connect\"}}");
    Connect("1.2.3.4:27015");
    EXPECT_EQ(host->Eval("permissions.IsGranted('connect')"), "true");
    EXPECT_EQ(host->Eval("select(2, pcall(permissions.Connect)):match('bad argument #1') ~= nil"), "true");
}

// The file is read once, on first use, and loaded on top of the store.
TEST_F(PermissionsTest, TheFileLoadsOnceOnFirstUse)
{
    WriteGameFile("settings/permissions.bin",
                  U32(2) + std::string("1.2.3.4:27015\0", 14) + U32(0x41) + std::string("x:1\0", 4) + U32(0x80));
    Start();
    Connect("1.2.3.4:27015");
    ClearLog();
    // Connect does not load; IsGranted with an unknown name does not either.
    ASSERT_TRUE(host->RunLua("permissions.Connect('9.9.9.9:1') permissions.IsGranted('bogus')"));
    EXPECT_TRUE(Log("filesystem.ReadFile(settings/permissions.bin").empty());
    EXPECT_EQ(host->Eval("permissions.IsGranted('motionsensor')"), "true");
    EXPECT_EQ(Log("filesystem.ReadFile(settings/permissions.bin").size(), 1u);
    // Bits beyond the named ones are kept but not listed.
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    EXPECT_EQ(host->Eval("show(permissions.GetAll().permanent)"), "{1.2.3.4:27015=\"connect,motionsensor\",x:1=\"\"}");
    EXPECT_EQ(Log("filesystem.ReadFile(settings/permissions.bin").size(), 1u);
    host->StartLua();
    EXPECT_EQ(host->Eval("permissions.IsGranted('connect')"), "true");
    EXPECT_EQ(Log("filesystem.ReadFile(settings/permissions.bin").size(), 1u);
}

// A count far beyond the data: what is there loads, and the first use
// returns at once rather than running the count down.
TEST_F(PermissionsTest, AHugeCountLoadsWhatTheFileHolds)
{
    WriteGameFile("settings/permissions.bin", U32(0xFFFFFFFFu) + std::string("1.2.3.4:27015\0", 14) + U32(2));
    Start();
    Connect("1.2.3.4:27015");
    EXPECT_EQ(host->Eval("permissions.IsGranted('voicerecord')"), "true");
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    EXPECT_EQ(host->Eval("show(permissions.GetAll().permanent)"), "{1.2.3.4:27015=\"voicerecord\"}");
}
} // namespace
