// The File class in the menu state: fixed-width numbers, reads at and past
// the end, closed and NULL files, and handles closed by the collector.
#include <filesystem>

#include "FileScenario.h"

namespace
{
// Script helpers: the bytes one write leaves in a file (hex), and what a read
// gives back from them.
const char* const kHelpers = R"(
    function written(method, value)
        local f = file.Open("t.dat", "wb", "DATA")
        f[method](f, value)
        f:Close()
        local r = file.Open("t.dat", "rb", "DATA")
        local bytes = r:Read()
        r:Close()
        return (bytes or ""):gsub(".", function(c) return string.format("%02x", c:byte()) end)
    end
    function readBack(method, value, reader)
        written(method, value)
        local r = file.Open("t.dat", "rb", "DATA")
        local result = { r[reader](r) }
        r:Close()
        return table.concat({ select("#", unpack(result)), tostring(result[1]) }, ":")
    end
)";

// Adds two global script helpers to the started menu. written writes one value to t.dat and gives
// the file's bytes as hex; readBack calls written first, then reads the file with a second method
// and gives "count:value".
class FileClassScenario : public FileScenario
{
protected:
    void SetUp() override
    {
        // The base class starts the Lua state, so it has to run before Run can load the helpers
        // into it.
        FileScenario::SetUp();
        Run(kHelpers);
    }
};

TEST_F(FileClassScenario, FixedWidthValuesRoundTrip)
{
    // The fields are pieces of script source that the loop pastes into a call, not values that C++
    // converts.
    struct Case
    {
        const char* write;
        // A Lua expression, pasted unquoted. A string argument therefore carries its own quotes,
        // as the 64-bit values do to keep digits that a Lua number would lose.
        const char* value;
        // Hex in file order, lowest byte first: 70000 is 0x11170, its low 16 bits are 0x1170, and
        // the file holds 70 11.
        const char* bytes;
        // Need not match the write method. Reading the same bytes with another type shows how sign
        // and width are applied.
        const char* read;
        const char* back;  // count:value of the read
    };
    // Integer writes keep the low bits: 300 is 0x12c and leaves 2c, which reads back as 44. Values
    // outside the range of the conversion saturate first, so 1/0 written as a long gives
    // 2147483647. WriteULong wraps instead: 4294967296 is 2^32 and leaves four zero bytes.
    const Case cases[] = {
        {"WriteByte", "300", "2c", "ReadByte", "1:44"},
        {"WriteByte", "-1", "ff", "ReadByte", "1:255"},
        {"WriteByte", "1e12", "ff", "ReadByte", "1:255"},      // saturated, low byte
        {"WriteByte", "0/0", "00", "ReadByte", "1:0"},         // NaN gives 0
        {"WriteShort", "70000", "7011", "ReadShort", "1:4464"},
        {"WriteShort", "-2", "feff", "ReadShort", "1:-2"},
        {"WriteShort", "{}", "0000", "ReadShort", "1:0"},      // no type check
        {"WriteUShort", "65535", "ffff", "ReadUShort", "1:65535"},
        {"WriteUShort", "65535", "ffff", "ReadShort", "1:-1"},
        {"WriteLong", "-1", "ffffffff", "ReadLong", "1:-1"},
        {"WriteLong", "-1", "ffffffff", "ReadULong", "1:4294967295"},
        {"WriteLong", "1/0", "ffffff7f", "ReadLong", "1:2147483647"},
        {"WriteULong", "4294967295", "ffffffff", "ReadLong", "1:-1"},
        {"WriteULong", "4294967295", "ffffffff", "ReadULong", "1:4294967295"},
        {"WriteULong", "-1", "ffffffff", "ReadULong", "1:4294967295"},
        {"WriteULong", "4294967296", "00000000", "ReadULong", "1:0"},
        {"WriteUInt64", "'18446744073709551615'", "ffffffffffffffff", "ReadUInt64", "1:18446744073709551615"},
        {"WriteUInt64", "'abc'", "0000000000000000", "ReadUInt64", "1:0"},
        {"WriteUInt64", "1234", "d204000000000000", "ReadUInt64", "1:1234"},
        {"WriteFloat", "1.5", "0000c03f", "ReadFloat", "1:1.5"},
        {"WriteFloat", "0.1", "cdcccc3d", "ReadFloat", "1:0.10000000149012"},
        {"WriteFloat", "1e300", "0000807f", "ReadFloat", "1:inf"},
        {"WriteFloat", "-1e300", "000080ff", "ReadFloat", "1:-inf"},
        {"WriteDouble", "0.1", "9a9999999999b93f", "ReadDouble", "1:0.1"},
        {"WriteBool", "true", "01", "ReadBool", "1:true"},
        {"WriteBool", "nil", "00", "ReadBool", "1:false"},
        {"WriteBool", "0", "01", "ReadBool", "1:true"},
        // A read wider than what is left gives nothing.
        {"WriteShort", "1", "0100", "ReadLong", "0:nil"},
        {"WriteLong", "1", "01000000", "ReadUInt64", "0:nil"},
        {"WriteByte", "1", "01", "ReadDouble", "0:nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.write) + "(" + c.value + ") " + c.read);
        // Gives, for the first row, 'WriteByte', 300: the method name is quoted as a string and
        // the value is left as source.
        const std::string args = std::string("'") + c.write + "', " + c.value;
        EXPECT_EQ(Eval("written(" + args + ")"), c.bytes);
        // readBack writes t.dat afresh in "wb" mode, so nothing of the previous row or of the
        // check above is left in the file.
        EXPECT_EQ(Eval("readBack(" + args + ", '" + c.read + "')"), c.back);
    }
    // WriteByte checks its argument; the others convert what they are given.
    EXPECT_EQ(Eval("select(1, pcall(written, 'WriteByte', {}))"), "false");
    // WriteUInt64 raises for a table too, whereas WriteShort in the table above turns one into
    // zeros.
    EXPECT_EQ(Eval("select(1, pcall(written, 'WriteUInt64', {}))"), "false");
    // The raising writes left their files to the collector.
    Run("collectgarbage() collectgarbage()");
    // An error inside written skips its f:Close(), so both files stay open until the collection.
    // Zero here means their finalizers released the handles.
    EXPECT_EQ(Fs().OpenHandleCount(), 0);
}

// One file and one position run through the whole table, so each row depends on the rows before
// it. Moving or removing a row changes the expected results of later ones.
TEST_F(FileClassScenario, ReadsAtAndPastTheEndAreRefusedWithoutWrapping)
{
    WriteGameFile("data/five.txt", "hello");
    // f is a global because each later Eval is a chunk of its own and could not see a local.
    Run("f = file.Open('five.txt', 'rb', 'DATA')");
    struct Case
    {
        const char* code;   // run on f
        const char* result;
        // The full text without the script location. Null means that the row must report nothing
        // at all.
        const char* report;  // the report it makes, or null
    };
    // Read(3) moves to 3 and leaves 2 bytes, so Read(10) is refused and Read() then takes "lo".
    // Without an argument the size is what remains: at position 100 that is 5 - 100 = -95. A size
    // of 2^40 saturates to 2147483647 before it is checked and reported.
    const Case cases[] = {
        {"f:Read(3)", "hel", nullptr},
        {"f:Tell()", "3", nullptr},
        {"f:Read(10)", "nil", "File:Read() - Invalid requested size 10\n"},
        {"f:Tell()", "3", nullptr},  // the refused read did not move
        {"f:Read()", "lo", nullptr},
        {"f:EndOfFile()", "true", nullptr},
        {"f:Read()", "nil", "File:Read() - Invalid requested size 0\n"},
        {"f:ReadByte()", "nil", nullptr},
        {"f:ReadLine()", "nil", nullptr},
        {"f:Seek(0)", "nil", nullptr},
        {"f:Read(0)", "nil", "File:Read() - Invalid requested size 0\n"},
        {"f:Read(-1)", "nil", "File:Read() - Invalid requested size -1\n"},
        {"f:Read(2^40)", "nil", "File:Read() - Invalid requested size 2147483647\n"},
        {"f:Read(0/0)", "nil", "File:Read() - Invalid requested size 0\n"},
        {"f:EndOfFile()", "false", nullptr},
        {"f:Seek(100)", "nil", nullptr},  // past the end: the remainder is negative
        {"f:Tell()", "100", nullptr},
        {"f:Read()", "nil", "File:Read() - Invalid requested size -95\n"},
        {"f:Read(1)", "nil", "File:Read() - Invalid requested size 1\n"},
        {"f:Seek(1)", "nil", nullptr},
        {"f:Skip(2)", "nil", nullptr},
        {"f:Read()", "lo", nullptr},
        {"f:Size()", "5", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Reports pile up over the calls, so the list is emptied to hold only what this row
        // causes.
        Reports().clear();
        // The added parentheses cut the call to exactly one value, so a method that returns
        // nothing shows up as nil.
        EXPECT_EQ(Eval(std::string("(") + c.code + ")"), c.result);
        // The whole list is compared, so an extra or unexpected report fails the row as well.
        EXPECT_EQ(ReportedMessages(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
    // The table leaves f at position 5, the end, so this read is refused. Without parentheses the
    // count shows that it returns no value, not a nil.
    EXPECT_EQ(Eval("select('#', f:Read())"), "0");
}

TEST_F(FileClassScenario, PositionsOfAFileOver2GiBDoNotWrap)
{
    // A sparse 3 GiB file: sizes and positions beyond the signed 32-bit range.
    WriteGameFile("data/big.dat", "");
    // 3221225472 is 3 * 2^30, above the signed 32-bit maximum of 2147483647. The file must exist
    // before it can be resized, hence the empty write first.
    std::filesystem::resize_file(GameDir() + "/data/big.dat", 3221225472ull);
    Run("f = file.Open('big.dat', 'rb', 'DATA')");
    // The rows share one position. After Read(4), 3221225468 bytes remain, and the refused size is
    // reported as 2147483647. Seek and Skip by 2147483647 each lead to 4294967294; as a signed
    // 32-bit number that is -2, and -2 + 10 is the 8 mentioned below.
    const std::pair<const char*, const char*> cases[] = {
        {"f:Size()", "3221225472"},
        {"#f:Read(4)", "4"},
        {"(f:Read())", "nil"},  // the rest does not fit one read
        {"(f:Seek(2147483647))", "nil"},
        {"(f:Skip(2147483647))", "nil"},
        {"f:Tell()", "4294967294"},
        // 32-bit sums would wrap to 8 and let the read through.
        {"(f:Read(10))", "nil"},
        {"f:Tell()", "4294967294"},
    };
    for (const auto& [code, result] : cases)
        EXPECT_EQ(Eval(code), result) << code;
    // Checked once after the loop, as reports are not cleared between rows: one for the read of
    // the remainder and one for Read(10), with none from Seek or Skip.
    EXPECT_EQ(ReportedMessages(), (std::vector<std::string>{"File:Read() - Invalid requested size 2147483647\n",
                                                             "File:Read() - Invalid requested size 10\n"}));
    Run("f:Close()");
}

TEST_F(FileClassScenario, BytesLinesAndEmptyWrites)
{
    // The three writes add 5, 2 and 17 bytes; the number 12 is written as its two digits. In
    // "\25512" Lua takes at most three digits for the escape, so this is byte 255 followed by
    // "12".
    Run(R"(
        local f = file.Open("bytes.dat", "wb", "DATA")
        f:Write("a\0b\0\255")
        f:Write(12)
        f:Write("\nsecond line\nlast")
        f:Flush()
        size = f:Size()
        f:Close()
        local r = file.Open("bytes.dat", "rb", "DATA")
        same = r:Read(7) == "a\0b\0\25512"
        lines = { r:ReadLine(), r:ReadLine(), r:ReadLine(), r:ReadLine() }
        r:Close()
    )");
    EXPECT_EQ(Eval("size"), "24");
    EXPECT_EQ(Eval("same"), "true");
    // Read(7) stops in front of the first newline, so the first line is that newline alone. Lines
    // keep their newline, the last has none, and the fourth ReadLine adds nothing to the list.
    EXPECT_EQ(Eval("table.concat(lines, '|')"), "\n|second line\n|last");
    EXPECT_TRUE(Reports().empty());

    // Both writes are refused with a report but do not raise, so the script gets as far as Close.
    Run("w = file.Open('empty.txt', 'w', 'DATA') w:Write('') w:Write({}) w:Close()");
    EXPECT_EQ(ReportedMessages(), (std::vector<std::string>{"File:Write() - Invalid write size 0\n",
                                                             "File:Write() - Invalid write size 0\n"}));
    // Opening with "w" has already created the file, so it has a size of 0.
    EXPECT_EQ(Eval("file.Size('empty.txt', 'DATA')"), "0");
}

TEST_F(FileClassScenario, AClosedFileDoesNothingAndANullFileRaises)
{
    WriteGameFile("data/f.txt", "abc");
    // everyMethod gives one "name=ok/count" entry per method, where count leaves out pcall's own
    // status. A failed call adds "!" for the NULL message and "?" for another error. The argument
    // "1" converts to a number, so the check in WriteByte cannot raise first.
    Run(R"(
        methods = { "Close", "Size", "Read", "ReadLine", "Write", "Seek", "Skip", "Tell",
            "ReadByte", "ReadBool", "ReadShort", "ReadUShort", "ReadLong", "ReadULong", "ReadUInt64",
            "ReadFloat", "ReadDouble", "WriteByte", "WriteBool", "WriteShort", "WriteUShort", "WriteLong",
            "WriteULong", "WriteFloat", "WriteDouble", "WriteUInt64", "EndOfFile", "Flush" }
        function everyMethod(f)
            local out = {}
            for _, name in ipairs(methods) do
                local r = { pcall(f[name], f, "1") }
                out[#out + 1] = name .. "=" .. tostring(r[1]) .. "/" .. (select("#", unpack(r)) - 1)
                    .. (r[1] and "" or (tostring(r[2]):find("Tried to use a NULL File!", 1, true) and "!" or "?"))
            end
            return table.concat(out, " ")
        end
        closed = file.Open("f.txt", "rb", "DATA")
        open = tostring(closed)
        closed:Close()
    )");
    EXPECT_EQ(Eval("open"), "File");
    EXPECT_EQ(Eval("tostring(closed)"), "File [NULL]");
    // Drops the open and close made above, so the log afterwards holds only what everyMethod
    // causes.
    ClearLog();
    std::string quiet;
    for (const char* name : {"Close", "Size", "Read", "ReadLine", "Write", "Seek", "Skip", "Tell", "ReadByte",
                             "ReadBool", "ReadShort", "ReadUShort", "ReadLong", "ReadULong", "ReadUInt64",
                             "ReadFloat", "ReadDouble", "WriteByte", "WriteBool", "WriteShort", "WriteUShort",
                             "WriteLong", "WriteULong", "WriteFloat", "WriteDouble", "WriteUInt64", "EndOfFile",
                             "Flush"})
        quiet += std::string(quiet.empty() ? "" : " ") + name + "=true/0";
    // Each entry must be "=true/0": no error and no value. Close is among them, so closing twice
    // is allowed.
    EXPECT_EQ(Eval("everyMethod(closed)"), quiet);
    EXPECT_TRUE(FileCalls().empty());
    EXPECT_TRUE(Reports().empty());

    // __gc by hand leaves the value NULL: every method raises, tostring does not.
    Run("nulled = file.Open('f.txt', 'rb', 'DATA') getmetatable(nulled).__gc(nulled)");
    // "=false/1!" means that pcall failed with one error value and that its text holds the NULL
    // message.
    std::string raising;
    for (const char* name : {"Close", "Size", "Read", "ReadLine", "Write", "Seek", "Skip", "Tell", "ReadByte",
                             "ReadBool", "ReadShort", "ReadUShort", "ReadLong", "ReadULong", "ReadUInt64",
                             "ReadFloat", "ReadDouble", "WriteByte", "WriteBool", "WriteShort", "WriteUShort",
                             "WriteLong", "WriteULong", "WriteFloat", "WriteDouble", "WriteUInt64", "EndOfFile",
                             "Flush"})
        raising += std::string(raising.empty() ? "" : " ") + name + "=false/1!";
    EXPECT_EQ(Eval("everyMethod(nulled)"), raising);
    EXPECT_EQ(Eval("tostring(nulled)"), "File [NULL]");
    // A second __gc on the same value neither raises nor returns anything, unlike the script
    // methods.
    EXPECT_EQ(Eval("select('#', getmetatable(nulled).__gc(nulled))"), "0");

    // A value of another type raises the type error naming the class.
    EXPECT_NE(Eval("select(2, pcall(getmetatable(nulled).Size, {}))").find("File expected"), std::string::npos);
    EXPECT_NE(Eval("select(2, pcall(getmetatable(nulled).__tostring, 5))").find("File expected"), std::string::npos);
    EXPECT_EQ(Fs().OpenHandleCount(), 0);
    EXPECT_EQ(Fs().StrayCloses(), 0);
}

TEST_F(FileClassScenario, TheCollectorClosesEachHandleOnce)
{
    WriteGameFile("data/f.txt", "abc");
    // keep stays referenced by a global through every collection below, so the handle count has a
    // base of 1.
    Run("keep = file.Open('f.txt', 'rb', 'DATA')");
    ASSERT_EQ(Fs().OpenHandleCount(), 1);

    // An unreferenced open File: one handle fewer after a collection.
    Run("do local lost = file.Open('f.txt', 'rb', 'DATA') end");
    // Leaving the do block closes nothing by itself; the handle stays open until a collection.
    EXPECT_EQ(Fs().OpenHandleCount(), 2);
    Run("collectgarbage() collectgarbage()");
    EXPECT_EQ(Fs().OpenHandleCount(), 1);

    // Closed by the script, by __gc by hand, then collected: one close each.
    ClearLog();
    // a is closed by Close and then collected; b gets __gc twice by hand and is then collected.
    // Clearing both locals lets the collection in the same chunk reach them.
    Run(R"(
        local a = file.Open('f.txt', 'rb', 'DATA') a:Close()
        local b = file.Open('f.txt', 'rb', 'DATA') getmetatable(b).__gc(b) getmetatable(b).__gc(b)
        a, b = nil, nil
        collectgarbage() collectgarbage()
    )");
    // Two files and two closes, although five steps could have closed something. The close of lost
    // came before ClearLog and is not counted.
    EXPECT_EQ(StandIn::CallLogWithPrefix("filesystem.Close(").size(), 2u);
    EXPECT_EQ(Fs().StrayCloses(), 0);
    EXPECT_EQ(Fs().OpenHandleCount(), 1);

    // Closing the state closes what is still open.
    host->StartLua();
    // keep was still referenced, so no collection would have closed it. Only the end of the old
    // state can bring the count from 1 to 0.
    EXPECT_EQ(Fs().OpenHandleCount(), 0);
    EXPECT_EQ(Fs().StrayCloses(), 0);
}
} // namespace
