// The surface library's drawing: what reaches the surface, with which state,
// outside and inside a panel's paint function.
#include <cmath>

#include "DrawingFixture.h"
#include "standin/Tier0Control.h"

using SurfaceTest = DrawingTest;

// Runs the shape calls from Lua, then compares the log of low-level surface calls with the
// expected list, in script order. Each record also keeps the drawing state at the moment of its
// call, so colours and textures can be checked afterwards although the script has changed them
// since.
TEST_F(SurfaceTest, ShapesReachTheSurfaceWithTheirArguments)
{
    // Lua passes x, y, width and height, while the surface receives two corners, so (1, 2, 3, 4)
    // arrives as (1,2,4,6). Fractions are cut toward zero before the sum: 1.9, -2.9, 3.5, 4 become
    // 1, -2, 3, 4 and give the corners (1,-2) and (4,2).
    Lua(R"lua(
      surface.SetDrawColor(10, 20, 30, 40)
      surface.DrawRect(1, 2, 3, 4)
      surface.DrawRect(1.9, -2.9, 3.5, 4)
      surface.DrawOutlinedRect(0, 0, 10, 10)
      surface.DrawOutlinedRect(5, 5, 20, 10, 3)
      surface.DrawLine(0.5, 1.25, 2.5, 3)
      surface.SetTexture(7)
      surface.DrawTexturedRect(0, 0, 8, 8)
      surface.DrawTexturedRectUV(1, 1, 8, 8, 0.25, 0.5, 0.75, 1)
      surface.DrawCircle(5, 6, 2)
      surface.DrawCircle(5, 6, 100)
      surface.DrawCircle(5, 6, -20.7)
      surface.DrawCircle(5, 6, 30, 1, 2, 3)
    )lua");
    // An outline is four filled strips in the order top, bottom, left, right. The side strips lie
    // between the other two, so a corner is not drawn twice, which would show with a translucent
    // colour. With thickness 3 on (5, 5, 20, 10) the top covers y 5 to 8, the bottom 12 to 15 and
    // the sides 8 to 12. The last number of a circle is its segment count: radius 2 gives 8, 100
    // gives 64, and -20.7 is cut to -20 and gives 20.
    EXPECT_EQ(Draws(), (std::vector<std::string>{
                           "DrawFilledRect(1,2,4,6)",
                           "DrawFilledRect(1,-2,4,2)",
                           "DrawFilledRect(0,0,10,1)",
                           "DrawFilledRect(0,9,10,10)",
                           "DrawFilledRect(0,1,1,9)",
                           "DrawFilledRect(9,1,10,9)",
                           "DrawFilledRect(5,5,25,8)",
                           "DrawFilledRect(5,12,25,15)",
                           "DrawFilledRect(5,8,8,12)",
                           "DrawFilledRect(22,8,25,12)",
                           "DrawLine(0.5,1.25,2.5,3)",
                           "DrawTexturedRect(0,0,8,8)",
                           "DrawTexturedSubRect(1,1,9,9,0.25,0.5,0.75,1)",
                           "DrawOutlinedCircle(5,6,2,8)",
                           "DrawOutlinedCircle(5,6,100,64)",
                           "DrawOutlinedCircle(5,6,-20,20)",
                           "DrawOutlinedCircle(5,6,30,30)",
                       }));
    const auto& draws = Surf().draws;
    // Two rectangles, two outlines of four strips, one line, two textured rectangles and four
    // circles make 17. This is an ASSERT because the indexes below reach up to 16.
    ASSERT_EQ(draws.size(), 17u);
    // The first rectangle was drawn before SetTexture, so its texture is still -1 although the
    // script binds 7 later.
    EXPECT_EQ(State(draws[0]), "colour=10,20,30,40 texture=-1 alpha=1 clip=on target=none font=0 text=255,255,255,255");
    // Index 11 is the plain textured rectangle: 0 and 1 are rectangles, 2 to 9 outline strips and
    // 10 the line.
    EXPECT_EQ(draws[11].texture, 7);
    // A circle without colour arguments uses the current draw colour. The 18 characters compared
    // are exactly the colour part of the state text.
    EXPECT_EQ(State(draws[15]).substr(0, 18), "colour=10,20,30,40");
    // With three colour numbers the alpha becomes 255. The trailing space in the compared text
    // makes sure that the alpha ends there.
    EXPECT_EQ(State(draws[16]).substr(0, 17), "colour=1,2,3,255 ");
}

TEST_F(SurfaceTest, ColourArgumentsAreTablesOrNumbers)
{
    // The two forms treat out-of-range values differently. A table member keeps its low byte, so
    // 300 becomes 300 - 256 = 44 and -1 becomes 255, and an absent member reads as 255. Plain
    // numbers are clamped, so 300 gives 255 and -5 gives 0, and an absent alpha is 255. The error
    // names the last of the three required numbers: position 3 for SetDrawColor, and 4 + 2 = 6 for
    // DrawCircle, whose colour starts at position 4. An empty result means that no check failed.
    EXPECT_EQ(RunChecks(R"lua(
      local function draw(...) surface.SetDrawColor(...) local c = surface.GetDrawColor() return c.r .. "," .. c.g .. "," .. c.b .. "," .. c.a end
      local function text(...) surface.SetTextColor(...) local c = surface.GetTextColor() return c.r .. "," .. c.g .. "," .. c.b .. "," .. c.a end
      local cases = {
        {"table with red 300", draw({r = 300}), "44,255,255,255"},
        {"full table", draw({r = 1, g = 2, b = 3, a = 4}), "1,2,3,4"},
        {"negative member keeps its low byte", draw({g = -1}), "255,255,255,255"},
        {"numbers clamp", draw(300, -5, 10), "255,0,10,255"},
        {"alpha 256", draw(1, 2, 3, 256), "1,2,3,255"},
        {"alpha -1", draw(1, 2, 3, -1), "1,2,3,0"},
        {"fractions truncate", draw(1.9, 2.9, 3.9, 4.9), "1,2,3,4"},
        {"text colour shares the reading", text({r = 300, a = 7}), "44,255,255,7"},
        {"text numbers", text(300, -5, 10), "255,0,10,255"},
      }
      for _, c in ipairs(cases) do check(c[1], c[2], c[3]) end
      local function err(f, ...) local ok, e = pcall(f, ...) return ok and "no error" or tostring(e) end
      check("no arguments name position 3", err(surface.SetDrawColor):match("bad argument #3") and "ok" or err(surface.SetDrawColor), "ok")
      check("circle colour from position 4", err(surface.DrawCircle, 1, 2, 3, 4):match("bad argument #6") and "ok" or "no", "ok")
    )lua"), "");
}

TEST_F(SurfaceTest, PolygonsTakeAtMost4095Vertices)
{
    // The second list shows how vertices are read: absent members count as 0, the text "4" is
    // converted to a number, and the first entry that is not a table ends the list, so {x = 9} is
    // not reached. The 5000 entry list goes over the limit and the 4095 entry list meets it
    // exactly.
    Lua(R"lua(
      surface.DrawPoly({})
      surface.DrawPoly({{x = 1, y = 2, u = 0.5, v = 1}, {x = 3, y = "4"}, 5, {x = 9}})
      local many = {}
      for i = 1, 5000 do many[i] = {x = i, y = -i} end
      surface.DrawPoly(many)
      local exact = {}
      for i = 1, 4095 do exact[i] = {x = i} end
      surface.DrawPoly(exact)
    )lua");
    const auto& draws = Surf().draws;
    // Four calls give four records, as an empty list still reaches the surface with zero vertices.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(Describe(draws[0]), "DrawTexturedPolygon(0)");
    EXPECT_EQ(Describe(draws[1]), "DrawTexturedPolygon(2,1 2 0.5 1,3 0 0 0)");
    // For a polygon the record reuses its coordinate fields: y0 holds the clipping flag and x0 the
    // vertex count.
    EXPECT_EQ(draws[1].y0, 1) << "clipping on";
    EXPECT_EQ(draws[2].x0, 4095);
    // The count passed to the surface and the number of stored vertices must agree, or the surface
    // would read past the array.
    ASSERT_EQ(draws[2].vertices.size(), 4095u);
    // Entry i has x = i and y = -i, so a last vertex of (4095, -4095) proves that the excess is
    // dropped from the end of the list.
    EXPECT_EQ(draws[2].vertices.back().x, 4095.0f);
    EXPECT_EQ(draws[2].vertices.back().y, -4095.0f);
    EXPECT_EQ(draws[3].x0, 4095);

    // The second result of a failed pcall is the error text. The function is called through pcall
    // and not by a name, so Lua reports it as '?'.
    EXPECT_NE(host->Eval("select(2, pcall(surface.DrawPoly, 5))").find("bad argument #1 to '?' (table expected, got number)"),
              std::string::npos);
    // The refused call must leave no record behind, so the count stays at 4.
    EXPECT_EQ(Surf().draws.size(), 4u);
}

TEST_F(SurfaceTest, RotatedRectanglesTurnAboutTheirCentre)
{
    // The first two arguments are the centre and not the top left corner. The same rectangle is
    // drawn at 0 and at 90 degrees, so only the angle differs between the two records.
    Lua("surface.DrawTexturedRectRotated(100, 50, 20, 10, 0) surface.DrawTexturedRectRotated(100, 50, 20, 10, 90)");
    const auto& draws = Surf().draws;
    ASSERT_EQ(draws.size(), 2u);
    struct Corner
    {
        // u and v are the texture coordinates that belong to the corner. They stay with it when
        // the rectangle turns.
        float x, y, u, v;
    };
    // Centre (100, 50) with size 20 by 10 spans x 90 to 110 and y 45 to 55, listed from the top
    // left corner clockwise. Turned by 90 degrees, the top left offset (-10, -5) becomes (-5, 10),
    // which puts that corner at (95, 60).
    const Corner flat[] = {{90, 45, 0, 0}, {110, 45, 1, 0}, {110, 55, 1, 1}, {90, 55, 0, 1}};
    // A quarter turn counter-clockwise on the screen (y grows downward).
    const Corner turned[] = {{95, 60, 0, 0}, {95, 40, 1, 0}, {105, 40, 1, 1}, {105, 60, 0, 1}};
    for (int which = 0; which < 2; ++which)
    {
        const auto& record = draws[size_t(which)];
        // Must stop the test on failure, as the loop below indexes four vertices.
        ASSERT_EQ(record.vertices.size(), 4u);
        EXPECT_EQ(record.y0, 1) << "clipping on";
        for (size_t i = 0; i < 4; ++i)
        {
            const Corner& want = (which == 0 ? flat : turned)[i];
            // Positions go through sine and cosine, which are not exact in floating point, so they
            // get a tolerance. Texture coordinates are not rotated and must match exactly.
            EXPECT_NEAR(record.vertices[i].x, want.x, 1e-3) << which << " " << i;
            EXPECT_NEAR(record.vertices[i].y, want.y, 1e-3) << which << " " << i;
            EXPECT_EQ(record.vertices[i].u, want.u);
            EXPECT_EQ(record.vertices[i].v, want.v);
        }
    }
}

TEST_F(SurfaceTest, TextureIdsAreBoundToFilesOnce)
{
    // The file's size is set before the script asks for the id, so that GetTextureSize has 128 by
    // 64 to report.
    Surf().textureFileSizes["vgui/logo"] = {128, 64};
    // An id is tied to a file name: asking again for the same name returns the same id. The id
    // 9999 was not handed out, so it answers with an empty name and a size of 0 by 0 and raises no
    // error. Both the name with ".." and the absolute path are turned into the empty name, which
    // is why they end up with one common id.
    EXPECT_EQ(RunChecks(R"lua(
      local a = surface.GetTextureID("vgui/logo")
      check("same id again", surface.GetTextureID("vgui/logo"), a)
      check("another file, another id", surface.GetTextureID("vgui/other") ~= a, true)
      check("name by id", surface.GetTextureNameByID(a), "vgui/logo")
      check("unknown id has no name", surface.GetTextureNameByID(9999), "")
      local w, h = surface.GetTextureSize(a)
      check("size", w .. "x" .. h, "128x64")
      local w0, h0 = surface.GetTextureSize(9999)
      check("unknown size", w0 .. "x" .. h0, "0x0")
      -- a name that leaves the content folders is loaded as no name
      local climb = surface.GetTextureID("../../cfg/autoexec")
      check("climbing name", surface.GetTextureNameByID(climb), "")
      check("climbing names share the empty file", surface.GetTextureID("/etc/passwd"), climb)
    )lua"), "");
    // The refused path must not reach the surface at all, so the log of file bindings is searched
    // as well as the names that Lua sees.
    for (const std::string& entry : Log("surface.DrawSetTextureFile("))
        EXPECT_EQ(entry.find("cfg"), std::string::npos) << entry;
    // Five lookups give three bindings: the logo, the other file and the empty name. The two
    // repeated lookups bind nothing.
    EXPECT_EQ(Log("surface.DrawSetTextureFile(").size(), 3u);
}

TEST_F(SurfaceTest, MaterialsAreBoundToOneTextureId)
{
    // Only menu/a gets a base texture, of 40 by 20. That size is read back at the end to tell
    // which material the id holds.
    Materials().AddMaterial("menu/a").Var("$basetexture").SetTextureValue(&Materials().AddTexture("menu/a", 40, 20));
    Materials().AddMaterial("menu/b");
    // The materials are kept in Lua globals because the second script below uses them again.
    Lua(R"lua(
      a = Material("menu/a") b = Material("menu/b")
      surface.SetMaterial(a) surface.DrawTexturedRect(0, 0, 1, 1)
      surface.SetTexture(3) surface.DrawTexturedRect(0, 0, 1, 1)
      surface.SetMaterial(b) surface.DrawTexturedRect(0, 0, 1, 1)
    )lua");
    const auto& draws = Surf().draws;
    ASSERT_EQ(draws.size(), 3u);
    // SetMaterial works through one texture id that it creates once and binds again for each
    // material. The first and third draws therefore share an id although they show different
    // materials, and the SetTexture(3) between them does not disturb it.
    const int id = draws[0].texture;
    EXPECT_NE(id, -1);
    EXPECT_EQ(draws[1].texture, 3);
    EXPECT_EQ(draws[2].texture, id);
    EXPECT_EQ(Log("surface.CreateNewTextureID(").size(), 1u);
    // Two SetMaterial calls give two bindings of the same id, in call order.
    EXPECT_EQ(Log("surface.DrawSetTextureMaterial("),
              (std::vector<std::string>{"surface.DrawSetTextureMaterial(" + std::to_string(id) + ",menu/a)",
                                        "surface.DrawSetTextureMaterial(" + std::to_string(id) + ",menu/b)"}));
    // Setting a again makes the third binding and leaves the id on menu/a. The metatable's __gc is
    // then called by hand, which leaves b as a Lua value whose material is gone, so using it must
    // raise the NULL error.
    EXPECT_EQ(RunChecks(R"lua(
      surface.SetMaterial(a)
      local function err(f, ...) local ok, e = pcall(f, ...) return ok and "no error" or tostring(e) end
      check("not a material", err(surface.SetMaterial, 5):match("IMaterial expected, got number") and "ok" or err(surface.SetMaterial, 5), "ok")
      check("no material", err(surface.SetMaterial):match("IMaterial expected") and "ok" or "no", "ok")
      local mt = getmetatable(b) mt.__gc(b)
      check("collected material", err(surface.SetMaterial, b):match("Tried to use a NULL IMaterial!") and "ok" or err(surface.SetMaterial, b), "ok")
    )lua"), "");
    // Nothing was bound for the collected material.
    EXPECT_EQ(Log("surface.DrawSetTextureMaterial(").size(), 3u);
    // The id still answers with menu/a's 40 by 20, so none of the three failed calls changed what
    // it is bound to.
    int wide = 0, tall = 0;
    Surf().DrawGetTextureSize(id, wide, tall);
    EXPECT_EQ(wide, 40);
    EXPECT_EQ(tall, 20);
}

TEST_F(SurfaceTest, StateQueriesAndClipping)
{
    // The screen size is set to known numbers because ScrW, ScrH and the scissor rectangle outside
    // a panel are all derived from it.
    Surf().screenWide = 800;
    Surf().screenTall = 600;
    // Outside a panel the scissor rectangle is the whole screen and the translation is 0.
    // DisableClipping returns the previous setting, so the first call answers false and the second
    // true. Without an argument it counts as false and switches clipping on again, which the
    // answer of the following call confirms. The surface function and the global one are separate
    // Lua functions that act on the same switch. Text positions are cut toward zero: 3.7 and -4.2
    // read back as 3 and -4.
    EXPECT_EQ(RunChecks(R"lua(
      check("ScrW", ScrW(), 800) check("ScrH", ScrH(), 600)
      check("ScreenWidth", surface.ScreenWidth(), 800) check("ScreenHeight", surface.ScreenHeight(), 600)
      surface.SetAlphaMultiplier(0.25)
      check("alpha", surface.GetAlphaMultiplier(), 0.25)
      surface.SetAlphaMultiplier(1)
      surface.SetTextPos(3.7, -4.2)
      local x, y = surface.GetTextPos()
      check("text position", x .. "," .. y, "3,-4")
      check("paint state", show(surface.GetPanelPaintState()),
        "{scissor_bottom=number:600,scissor_enabled=boolean:true,scissor_left=number:0,scissor_right=number:800,scissor_top=number:0,translate_x=number:0,translate_y=number:0}")
      check("scissor", table.concat({tostring((surface.GetScissorRect())), select(2, surface.GetScissorRect())}, ","), "true,0,0,800,600")
      check("first switch off answers on", surface.DisableClipping(true), false)
      check("scissor while off", surface.GetScissorRect(), false)
      check("off again answers off", DisableClipping(true), true)
      check("no argument switches on", surface.DisableClipping(), true)
      check("on now", DisableClipping(false), false)
      check("two functions", surface.DisableClipping ~= DisableClipping, true)
      surface.PlaySound("ui/click.wav")
    )lua"), "");
    EXPECT_EQ(Surf().sounds, (std::vector<std::string>{"ui/click.wav"}));
    // The script's last DisableClipping call passed false, so clipping must be on again here.
    EXPECT_FALSE(host->engine.matSystemSurface.clippingDisabled);
}

TEST_F(SurfaceTest, PaintFunctionsDrawInThePanelWithItsState)
{
    // Loads the show function that the Eval at the end of this test needs.
    Lua(kShowHelpers);
    // Paint stores its state in a global so that it can be read once the frame is over. It keeps
    // the answer of DisableClipping and passes it back, which restores whatever setting was there
    // before.
    Lua(R"lua(
      pnl = vgui.Create("Panel")
      pnl:SetName("Canvas") pnl:SetPos(30, 40) pnl:SetSize(200, 100)
      function pnl:Paint(w, h)
        state = surface.GetPanelPaintState()
        surface.SetDrawColor(255, 0, 0, 128)
        surface.DrawRect(0, 0, w, h)
        surface.SetAlphaMultiplier(0.5)
        local was = DisableClipping(true)
        surface.SetTexture(surface.GetTextureID("vgui/white"))
        surface.DrawTexturedRect(1, 2, 3, 4)
        DisableClipping(was)
      end
    )lua");
    vgui::VPANEL node = 0;
    for (vgui::VPANEL candidate : host->engine.vgui.FindByName("Canvas"))
        node = candidate;
    ASSERT_NE(node, 0u);
    // The panel is put under the root panel, so that it belongs to the tree that the frame paints.
    ASSERT_TRUE(host->engine.panels.SetParent(node, host->engine.vgui.RootPanel()));
    // Drops earlier records, so that what follows comes from this one frame.
    ClearDraws();
    Surf().PaintFrame();
    std::vector<std::string> drawn;
    // Other calls may be recorded during a frame, so only the two kinds that this Paint function
    // makes are picked out.
    for (const auto& record : Surf().draws)
        if (record.call == "DrawFilledRect" || record.call == "DrawTexturedRect")
        {
            EXPECT_EQ(record.target, node) << record.call;
            drawn.push_back(Describe(record) + " " + State(record));
        }
    // Asking for the same file name again returns the id that Paint used, so the expected text
    // need not assume its number.
    const std::string texture = host->Eval("surface.GetTextureID('vgui/white')");
    // Coordinates reach the surface relative to the panel, without its position of (30, 40). The
    // first record still has alpha 1 and clipping on, because both were changed after it was
    // drawn.
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "DrawFilledRect(0,0,200,100) colour=255,0,0,128 texture=-1 alpha=1 clip=on target=panel font=0 text=255,255,255,255",
                         "DrawTexturedRect(1,2,4,6) colour=255,0,0,128 texture=" + texture +
                             " alpha=0.5 clip=off target=panel font=0 text=255,255,255,255",
                     }));
    // In screen coordinates the right edge is 30 + 200 = 230 and the bottom edge 40 + 100 = 140.
    // The translation is the panel's position.
    EXPECT_EQ(host->Eval("show(state)"),
              "{scissor_bottom=number:140,scissor_enabled=boolean:true,scissor_left=number:30,scissor_right=number:230,"
              "scissor_top=number:40,translate_x=number:30,translate_y=number:40}");
    EXPECT_FALSE(host->engine.matSystemSurface.clippingDisabled);
}
