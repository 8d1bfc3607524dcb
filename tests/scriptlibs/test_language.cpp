// The language library through the script API: adding phrases, the lookup
// order (phrase table, localisation table, the token itself), replacement,
// the length limit of a phrase, and non-ASCII text in any locale.
#include <clocale>
#include <string>
#include <vector>

#include "ScriptLibTest.h"

namespace
{
// Checks how a token becomes text: language.Add stores phrases in the localisation table, and
// language.GetPhrase asks the phrase table first, then the localisation table, and last returns
// the token. Most checks run in Lua through RunChecks, which is expected to return an empty text
// when they all hold. The engine's call log then shows which table was asked, something the
// returned phrase alone cannot prove.
class LanguageTest : public ScriptLibTest
{
protected:
    // Emptying the list makes each call return just what was reported since the one before.
    // Calling it and ignoring the result discards earlier reports.
    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> texts;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            texts.push_back(report.message);
        host->services.reporter.luaErrors.clear();
        return texts;
    }
};

TEST_F(LanguageTest, AddedPhrasesAreFoundUnlessThePhraseTableKnowsTheToken)
{
    Start();
    host->engine.fileSystem.Phrases().Add("menu_quit", L"Quit (phrase table)");
    // The log is cleared after the phrase table is filled, so the counts below cover the script's
    // own calls.
    ClearLog();
    // A number serves as a token in both functions because Lua turns 5 into "5". A token that
    // nobody added comes back as it is, so a script sees its own token and not nil. The empty
    // token is looked up once before it is added and once after, to show that it is an ordinary
    // key.
    EXPECT_EQ(RunChecks(R"lua(
      language.Add("menu_play", "Play")
      language.Add("menu_quit", "Quit (added)")
      language.Add(5, "five")
      language.Add("menu_back", "Back")
      language.Add("menu_back", "Go back")
      local cases = {
        {"added", "menu_play", "Play"},
        {"the phrase table wins", "menu_quit", "Quit (phrase table)"},
        {"a number token is added under its text", "5", "five"},
        {"a second Add replaces the first", "menu_back", "Go back"},
        {"unknown tokens come back unchanged", "menu_nothing", "menu_nothing"},
        {"no # is added", "#menu_nothing", "#menu_nothing"},
        {"an empty token nobody added", "", ""},
      }
      for _, c in ipairs(cases) do check(c[1], language.GetPhrase(c[2]), c[3]) end
      check("a number argument", language.GetPhrase(5), "five")
      -- An empty token is a token too; the phrases added before it stay.
      language.Add("", "empty")
      language.Add("menu_after", "After")
      language.Add("", "empty again")
      check("empty token", language.GetPhrase(""), "empty again")
      check("kept", language.GetPhrase("menu_play") .. language.GetPhrase("menu_after"), "PlayAfter")
      check("one result", select('#', language.GetPhrase("menu_nothing")), 1)
      check("no results from Add", select('#', language.Add("menu_x", "x")), 0)
    )lua"),
              "");
    // Every added phrase reaches the localisation table under the same source
    // name; lookups ask the phrase table first, with the token as given.
    const auto adds = Log("localize.AddString(");
    // Nine is the count of Add calls in the script: five at the top, three around the empty token,
    // and menu_x. The replacing calls count too, since each one is passed on.
    ASSERT_EQ(adds.size(), 9u);
    EXPECT_EQ(adds[0], "localize.AddString(menu_play,4,Kvod_Language_Add.txt)");
    EXPECT_EQ(adds[2], "localize.AddString(5,4,Kvod_Language_Add.txt)");
    // The # keeps this to a single lookup; menu_nothing without it is looked up twice in the
    // script.
    const auto order = Log("phrases.Find(#menu_nothing");
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "phrases.Find(#menu_nothing,4096)");
    EXPECT_EQ(Log("localize.Find(#menu_nothing)").size(), 1u);
    EXPECT_TRUE(Log("localize.Find(menu_quit)").empty()) << "the phrase table answered";
}

TEST_F(LanguageTest, MissingArgumentsAreReportedAndAddNothing)
{
    Start();
    // Drops whatever was reported during start-up, so that the count of four below belongs to the
    // bad calls.
    TakeReports();
    ClearLog();
    // All four calls sit in one chunk on purpose. The mistakes are reported and not raised; a
    // raised error would end the chunk at the first call and leave one report.
    ASSERT_TRUE(host->RunLua("language.Add() language.Add('lonely') language.Add({}, 'x') language.Add('t', {})"));
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 4u);
    const char* const expected[] = {"language.Add expects string as first argument!",
                                    "language.Add expects string as second argument!",
                                    "language.Add expects string as first argument!",
                                    "language.Add expects string as second argument!"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(reports[i].find(expected[i]), std::string::npos) << reports[i];
    EXPECT_TRUE(Log("localize.AddString").empty());
    // The token itself comes back, so the failed Add did not store an empty phrase under it.
    EXPECT_EQ(host->Eval("language.GetPhrase('lonely')"), "lonely");
    // GetPhrase needs a string (or a number).
    EXPECT_EQ(host->Eval("pcall(language.GetPhrase)"), "false");
    // Unlike Add, GetPhrase raises an error for a bad argument, which pcall turns into false.
    EXPECT_EQ(host->Eval("pcall(language.GetPhrase, {})"), "false");
}

TEST_F(LanguageTest, LongPhrasesAreCutToWholeCharactersWithin4095Bytes)
{
    Start();
    host->engine.fileSystem.Phrases().Add("table_long", std::wstring(5000, L'y'));
    // The limit is in bytes and the cut falls between characters: 4095 / 2 leaves 2047 two-byte
    // characters (4094 bytes), and 4095 / 4 leaves 1023 four-byte ones (4092 bytes). The length is
    // checked on its own and the text as true or false, so a failure does not print thousands of
    // characters.
    EXPECT_EQ(RunChecks(R"lua(
      language.Add("long", ("x"):rep(5000))
      language.Add("long_two_byte", ("\195\169"):rep(3000))      -- e-acute, 2 bytes each
      language.Add("long_four_byte", ("\240\159\152\128"):rep(1100)) -- U+1F600, 4 bytes each
      local cases = {
        {"ASCII", "long", ("x"):rep(4095)},
        {"the phrase table's answer", "table_long", ("y"):rep(4095)},
        {"never half a character", "long_two_byte", ("\195\169"):rep(2047)},
        {"four-byte characters", "long_four_byte", ("\240\159\152\128"):rep(1023)},
      }
      for _, c in ipairs(cases) do
        local got = language.GetPhrase(c[2])
        check(c[1] .. " length", #got, #c[3])
        check(c[1], tostring(got == c[3]), "true")
      end
    )lua"),
              "");
}

TEST_F(LanguageTest, NonAsciiPhrasesComeBackWholeInTheCLocale)
{
    // The conversion must not depend on the process locale.
    const std::string saved = setlocale(LC_CTYPE, nullptr);
    // The old name was copied into a string first, because setlocale may reuse the memory of the
    // name it returned earlier.
    setlocale(LC_CTYPE, "C");
    Start();
    host->engine.fileSystem.Phrases().Add("table_ru", L"\u041f\u0440\u0438\u0432\u0435\u0442");
    // The text mixes characters of two, three and four bytes; the last kind needs two units where
    // wchar_t has 16 bits. The byte 255 never occurs in UTF-8, so it is replaced by U+FFFD (239,
    // 191, 189), while the a and b around it must survive.
    EXPECT_EQ(RunChecks(R"lua(
      local text = "Gr\195\188\195\159e, \228\184\150\231\149\140 \240\159\152\128!"
      language.Add("greeting", text)
      check("added", language.GetPhrase("greeting"), text)
      check("phrase table", language.GetPhrase("table_ru"), "\208\159\209\128\208\184\208\178\208\181\209\130")
      -- A malformed sequence is read as U+FFFD and comes back as its UTF-8.
      language.Add("broken", "a\255b")
      check("malformed", language.GetPhrase("broken"), "a\239\191\189b")
    )lua"),
              "");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    setlocale(LC_CTYPE, saved.c_str());
}
} // namespace
