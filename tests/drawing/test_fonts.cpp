// Script fonts and text: the registry, glyph sets, the current font, text
// drawing and measuring with phrase lookup and its cache.
#include "DrawingFixture.h"
#include "standin/Tier0Control.h"

using FontTest = DrawingTest;

namespace
{
// The glyph-set calls since the last clear, without their "surface." prefix.
std::vector<std::string> GlyphSets()
{
    std::vector<std::string> out;
    // The prefix "surface." is 8 characters long, so cutting there leaves "SetFontGlyphSet(" and
    // its arguments.
    for (const std::string& entry : StandIn::CallLogWithPrefix("surface.SetFontGlyphSet("))
        out.push_back(entry.substr(8));
    return out;
}
} // namespace

TEST_F(FontTest, CreateFontReadsItsSettingsWithDefaultsAndLimits)
{
    const struct
    {
        const char* settings;
        const char* glyphs;  // face,tall,weight,blur,scanlines,flags,extended
    } cases[] = {
        {"{}", "Arial,13,500,0,0,16,0"},
        {"{size = 2}", "Arial,4,500,0,0,16,0"},
        {"{size = 300, weight = 800.9}", "Arial,255,800,0,0,16,0"},
        {"{blursize = 100, scanlines = 2.7}", "Arial,13,500,80,2,16,0"},
        {"{blursize = -3}", "Arial,13,500,0,0,16,0"},
        {"{font = 'Verdana', extended = true, antialias = false}", "Verdana,13,500,0,0,0,1"},
        {"{antialias = false, italic = true}", "Arial,13,500,0,0,1,0"},
        {"{antialias = false, underline = true}", "Arial,13,500,0,0,2,0"},
        {"{antialias = false, strikeout = true}", "Arial,13,500,0,0,4,0"},
        {"{antialias = false, symbol = true}", "Arial,13,500,0,0,8,0"},
        {"{antialias = false, rotary = true}", "Arial,13,500,0,0,64,0"},
        {"{antialias = false, shadow = true}", "Arial,13,500,0,0,128,0"},
        {"{antialias = false, additive = true}", "Arial,13,500,0,0,256,0"},
        {"{antialias = false, outline = true}", "Arial,13,500,0,0,512,0"},
        {"{antialias = 1, italic = 'yes'}", "Arial,13,500,0,0,16,0"},  // only booleans count
    };
    int index = 0;
    for (const auto& c : cases)
    {
        // Clearing per case lets the test insist on exactly one glyph set from the call that
        // follows.
        ClearLog();
        // A new name per case avoids changing a font that is already registered.
        Lua("surface.CreateFont('Case" + std::to_string(index++) + "', " + c.settings + ")");
        auto sets = GlyphSets();
        ASSERT_EQ(sets.size(), 1u) << c.settings;
        // "SetFontGlyphSet(<handle>,<rest>)"
        std::string rest = sets[0].substr(sets[0].find(',') + 1);
        // The handle before the first comma is cut off because its value is not under test; the
        // closing bracket remains and is added to the expected text.
        EXPECT_EQ(rest, std::string(c.glyphs) + ")") << c.settings;
    }
    // After the loop, index equals the number of fonts created, so this asks for one cache reset
    // per CreateFont call.
    EXPECT_EQ(Surf().fontCacheResets, index);
}

TEST_F(FontTest, TheRegistryKeepsOneHandlePerNameForTheModulesLife)
{
    Surf().refusedFaces.insert("Broken");
    Lua("surface.CreateFont('Title', {font = 'Verdana', size = 20})");
    // The handle is whatever follows the last space of the logged call.
    const std::string created = Log("surface.CreateFont()").at(0);
    const std::string handle = created.substr(created.rfind(' ') + 1);
    ClearLog();
    Lua("surface.CreateFont('Title', {font = 'Verdana', size = 30})");
    EXPECT_TRUE(Log("surface.CreateFont()").empty()) << "the name keeps its handle";
    // Creating a known name again sends the new settings to the old handle, so text already using
    // that handle changes with it.
    EXPECT_EQ(GlyphSets(), (std::vector<std::string>{"SetFontGlyphSet(" + handle + ",Verdana,30,500,0,0,16,0)"}));

    // A face that is itself a script font, and the scheme's own face, are not used.
    std::string console = ConsoleOf("surface.CreateFont('Copy', {font = 'Title'})");
    EXPECT_NE(console.find("Tried to create font 'Copy' from a game font 'Title', not supported!"), std::string::npos)
        << console;
    // Instead of the rejected face, 'Copy' gets Tahoma.
    EXPECT_NE(GlyphSets().back().find(",Tahoma,"), std::string::npos);

    // A face longer than 31 characters is refused before anything is registered.
    EXPECT_NE(host->Eval("select(2, pcall(surface.CreateFont, 'Long', {font = string.rep('x', 32)}))").find(
                  "bad argument #2 to '?' (font name is too long)"),
              std::string::npos);
    // Settings that are not a table raise an error as well. Neither attempt may leave a 'Long'
    // entry, which the listing below confirms with its total of 4.
    EXPECT_NE(host->Eval("select(2, pcall(surface.CreateFont, 'Long', 5))").find("table expected, got number"),
              std::string::npos);
    // One character fewer than the refused face, so this is the longest length accepted.
    Lua("surface.CreateFont('Edge', {font = string.rep('y', 31)})");

    // A face the surface cannot use is reported; the record stays.
    console = ConsoleOf("surface.CreateFont('Bad', {font = 'Broken'})");
    EXPECT_NE(console.find("Failed to create font 'Bad' from 'Broken'!"), std::string::npos) << console;

    // The listing, in name order.
    console = ConsoleOf("RunConsoleCommand('lua_dumpfonts_menu')");
    // A frame has to run before the listing is checked, so the console is read again afterwards.
    host->Frame();
    console = ConsoleText();
    // The fonts were created as Title, Copy, Edge, Bad, so this order shows the sorting. Title
    // lists size 30 from its second creation, and Bad is present although its face failed.
    EXPECT_NE(console.find("Bad:\t\tBroken 13 500\t\t(Blur: 0, Scanlines: 0, Extended: 0, Flags: 16)\n"
                           "Copy:\t\tTahoma 13 500\t\t(Blur: 0, Scanlines: 0, Extended: 0, Flags: 16)\n"
                           "Edge:\t\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy 13 500\t\t(Blur: 0, Scanlines: 0, Extended: 0, Flags: 16)\n"
                           "Title:\t\tVerdana 30 500\t\t(Blur: 0, Scanlines: 0, Extended: 0, Flags: 16)\n"
                           "\tTotal Lua fonts: 4 (Use vgui_spew_fonts for engine fonts)\n"),
              std::string::npos)
        << console;

    // A new menu state knows the fonts; re-applying resends every glyph set.
    host->StartLua();
    // The font was created in the previous script state; selecting it without a complaint shows
    // that the registry outlives that state.
    console = ConsoleOf("surface.SetFont('Title')");
    EXPECT_EQ(console.find("isn't a valid font"), std::string::npos) << console;
    ClearLog();
    // The function is looked up by its mangled C++ name, which encodes ReapplyLuaFonts with no
    // parameters. Renaming it or changing its parameters makes the lookup fail.
    const void* reapply = ModuleVariable("_Z15ReapplyLuaFontsv");
    ASSERT_NE(reapply, nullptr);
    // The looked-up address has no type, so this cast must be kept in step with the real
    // signature.
    reinterpret_cast<void (*)()>(const_cast<void*>(reapply))();
    auto sets = GlyphSets();
    // One set per registered font, in name order: Bad with the face Broken comes first and Title
    // last. The failed face is sent again too.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_NE(sets[0].find(",Broken,"), std::string::npos);
    EXPECT_NE(sets[3].find(",Verdana,30,"), std::string::npos);
    // Re-applying leaves the font caches alone, unlike CreateFont.
    EXPECT_TRUE(Log("surface.ResetFontCaches()").empty());
}

// Phrases come from three places: the file system's phrase list, keyed without '#', plain
// localisation strings under "#name", and templates under "#@name" whose {…} parts are filled in
// when drawn. With no valid font selected, GetTextSize returns no values at all, which select("#",
// …) tells apart from returning nil.
TEST_F(FontTest, TextIsDrawnAndMeasuredInTheCurrentFont)
{
    host->engine.fileSystem.Phrases().Add("menu_play", L"Play now");
    host->engine.localize.AddString("#menu_quit", L"Quit", "");
    host->engine.localize.AddString("#@menu_bind", L"Press {+jump} to jump", "");
    host->engine.localize.AddString("#@menu_brace", L"{+jump} first", "");
    EXPECT_EQ(RunChecks(R"lua(
      check("no font, no size", select("#", surface.GetTextSize("abc")), 0)
      check("no font, a number", select("#", surface.GetTextSize(5)), 0)
      surface.CreateFont("Body", {size = 10})
      surface.SetFont("Body")
      local w, h = surface.GetTextSize("abcd")
      check("size", w .. "x" .. h, "20x10")
      check("phrase size", (surface.GetTextSize("#menu_play")), 40)
      surface.SetFont("Nope")
      check("a bad name leaves no font", select("#", surface.GetTextSize("abc")), 0)
      surface.SetFont("Default")
      check("scheme fonts come from the menu base panel's scheme", select("#", surface.GetTextSize("abc")), 2)
      surface.SetFont("Body")
      surface.SetTextColor(1, 2, 3)
      surface.SetTextPos(5, 6)
      surface.DrawText("hi")
      surface.DrawText("#menu_play", true)
      surface.DrawText("#menu_quit", false)
      surface.DrawText("#menu_bind")
      surface.DrawText("#menu_brace")
      surface.DrawText("#menu_unknown")
      surface.DrawText("\xC3\xA9")
      local x, y = surface.GetTextPos()
      check("text position moves on", x .. "," .. y, "310,6")
    )lua"), "");
    // Text here is 5 wide per character, and x advances by the width of what was drawn: "hi" moves
    // 5 to 15, "Play now" moves 15 to 55, and the 22 characters of the composed line move 75 to
    // 185. The template that begins with a brace is drawn as its token, like the unknown one. The
    // number after the slash is 0 without a second argument, 2 for true and 1 for false.
    EXPECT_EQ(Draws(), (std::vector<std::string>{
                           "DrawPrintText(hi@5,6/0)",
                           "DrawPrintText(Play now@15,6/2)",
                           "DrawPrintText(Quit@55,6/1)",
                           "DrawPrintText(Press < NONE > to jump@75,6/0)",
                           "DrawPrintText(#menu_brace@185,6/0)",
                           "DrawPrintText(#menu_unknown@240,6/0)",
                           "DrawPrintText(?@305,6/0)",
                       }));
    const auto* last = LastDraw("DrawPrintText");
    ASSERT_NE(last, nullptr);
    // Draws showed this character as '?', so the real text is checked on the record.
    EXPECT_EQ(last->text, L"\u00E9");
    // The text colour is the last field State writes, so the substring holds nothing else. Alpha
    // becomes 255 when the script gives three components.
    EXPECT_EQ(State(*last).substr(State(*last).find("text=")), "text=1,2,3,255");
    EXPECT_NE(ConsoleText().find("'Nope' isn't a valid font"), std::string::npos);
}

TEST_F(FontTest, ComposedPhrasesAreCachedByTheirWholeToken)
{
    const std::string longToken(100, 'k');
    const std::string hugeToken(300, 'h');
    host->engine.localize.AddString(("#@" + longToken).c_str(), L"A{x}B", "");
    // Registered under the first 125 characters only, yet the 300-character token below still
    // finds it, so the lookup works with a shortened name.
    host->engine.localize.AddString(("#@" + hugeToken.substr(0, 125)).c_str(), L"C{x}D", "");
    Lua("surface.DrawText('#" + longToken + "') surface.DrawText('#" + hugeToken + "')");
    // The phrases change; a cached composition stays, an uncached one follows.
    host->engine.localize.AddString(("#@" + longToken).c_str(), L"E{x}F", "");
    host->engine.localize.AddString(("#@" + hugeToken.substr(0, 125)).c_str(), L"G{x}H", "");
    Lua("surface.DrawText('#" + longToken + "') surface.DrawText('#" + hugeToken + "')");
    // The third line still shows the old A…B, so the 100-character token came from the cache. The
    // fourth shows the new G…H, so the oversized token was composed again. No font was selected,
    // and the position stays at 0,0.
    EXPECT_EQ(Draws(), (std::vector<std::string>{
                           "DrawPrintText(A< NONE >B@0,0/0)",
                           "DrawPrintText(C< NONE >D@0,0/0)",
                           "DrawPrintText(A< NONE >B@0,0/0)",
                           "DrawPrintText(G< NONE >H@0,0/0)",
                       }));

    // Distinct tokens fill the cache only so far; later ones are composed anew.
    for (int i = 0; i < 1100; ++i)
        host->engine.localize.AddString(("#@t" + std::to_string(i)).c_str(), L"P{x}S", "");
    // More distinct tokens than the cache takes: the first gets in, the last does not.
    Lua("for i = 0, 1099 do surface.DrawText('#t' .. i) end");
    host->engine.localize.AddString("#@t0", L"Q{x}R", "");
    host->engine.localize.AddString("#@t1099", L"Q{x}R", "");
    // Drops the 1100 draws above so that the comparison sees just the next two.
    ClearDraws();
    Lua("surface.DrawText('#t0') surface.DrawText('#t1099')");
    // The early token keeps its cached P…S after its phrase changed, while the late one picks up
    // Q…R.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawPrintText(P< NONE >S@0,0/0)", "DrawPrintText(Q< NONE >R@0,0/0)"}));
}
