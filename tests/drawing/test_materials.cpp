// The IMaterial and ITexture classes and the material loaders.
#include <iterator>

#include "DrawingFixture.h"
#include "standin/Tier0Control.h"

using MaterialTest = DrawingTest;

namespace
{
// A material with one parameter of every kind and a 2 by 2 base texture.
StandIn::Material& Crate(StandIn::MaterialSystem& materials)
{
    StandIn::Texture& texture = materials.AddTexture("props/crate", 2, 2);
    // The mapping width differs from the real width of 2, so a test can tell which of the two a
    // getter returned.
    texture.mappingWide = 64;
    texture.frames = 3;
    // Four different bytes expose any mix-up of channels: scripts read this pixel as
    // 221,204,187,170, which is DD, CC, BB, AA, lowest byte first.
    texture.SetPixel(1, 0, 0xAABBCCDDu);
    StandIn::Material& material = materials.AddMaterial("props/crate", "VertexLitGenericX");
    material.Var("$basetexture").SetTextureValue(&texture);
    material.Var("$frame").SetIntValue(2);
    material.Var("$alpha").SetFloatValue(0.5f);
    material.Var("$surfaceprop").SetStringValue("wood");
    material.Var("$color").SetVecValue(0.5f, 0.25f, 1.0f);
    material.Var("$tint").SetVecValue(1, 2, 3, 4);
    // Looking the parameter up without setting it creates one that exists but is undefined, a
    // different case from a name the material lacks.
    material.Var("$detail");
    return material;
}
} // namespace

TEST_F(MaterialTest, LoadingCountsReferencesThatCollectionDrops)
{
    StandIn::Material& crate = Crate(Materials());
    // Freezes the clock the load time is measured with. The hook below moves it on by 2,500,000
    // cycles during the load, and the expected 0.002500 seconds corresponds to a billion cycles
    // per second.
    StandIn::SetCycleCountOverride(1000);
    Media().duringLoad = [] { StandIn::SetCycleCountOverride(1000 + 2500000); };
    EXPECT_EQ(RunChecks(R"lua(
      local m, t = Material("props/crate", "smooth")
      check("value", tostring(m), "Material [props/crate]")
      check("load time", string.format("%.6f", t), "0.002500")
      mats = {m, (Material("props/crate"))}
    )lua"), "");
    // The hook and the clock override are removed so that later loads are not affected by them.
    Media().duringLoad = nullptr;
    StandIn::ClearCycleCountOverride();
    EXPECT_EQ(Log("media.LoadMaterial(").at(0), "media.LoadMaterial(props/crate,smooth,1,0,0)");
    // Two Material calls make two script values with a reference each, even for the same name.
    EXPECT_EQ(crate.references, 2);
    EXPECT_EQ(crate.loads, 2);
    // Running the finaliser twice on one value must release a single reference. The first run
    // leaves the value as NULL, after which GetName raises an error but SetShader still returns
    // quietly.
    EXPECT_EQ(RunChecks(R"lua(
      local m = mats[1]
      getmetatable(m).__gc(m)
      getmetatable(m).__gc(m)
      check("collected value", tostring(m), "Material [NULL]")
      local ok, e = pcall(m.GetName, m)
      check("method on it", tostring(e):match("Tried to use a NULL IMaterial!$") and "ok" or tostring(e), "ok")
      check("SetShader still answers", select("#", m:SetShader("x")), 0)
    )lua"), "");
    EXPECT_EQ(crate.references, 1);
    // Dropping the table collects both values. The one already finalised by hand must not release
    // again, so the count goes from 1 to 0.
    host->RunLua("mats = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(crate.references, 0);
    // A global stays reachable, so ordinary collection would not drop this reference; closing the
    // old state has to.
    host->RunLua("keep = Material('props/crate')");
    EXPECT_EQ(crate.references, 1);
    host->StartLua();
    EXPECT_EQ(crate.references, 0) << "closing the state collects every value";
}

TEST_F(MaterialTest, LoadersFallBackRefuseShadersAndKeepNamesInside)
{
    Crate(Materials());
    // The two shader names differ just in letter case, and a script gets neither material.
    Materials().AddMaterial("world/floor", "LightMappedGeneric");
    Materials().AddMaterial("world/wall", "lightmappedgeneric");
    Materials().AddMaterial("menu/icon");
    // The results separate two kinds of refusal: a call that returns no value at all, and Material
    // handing out the error material. The long name puts its climb directly after 259 characters
    // (8 + 251), so judging a shortened copy would miss it.
    EXPECT_EQ(RunChecks(R"lua(
      check("empty name", select("#", Material("")), 0)
      check("world shaders in any case", select("#", Material("world/floor")) + select("#", Material("world/wall")), 0)
      check("unknown name is the error material", Material("nothing/here"):IsError(), true)
      check("climbing name loads no name", Material("../../cfg/config"):GetName(), "__error")
      check("known", Material("menu/icon"):GetName(), "menu/icon")
      local long = "../data/" .. string.rep("a", 251) .. "/../../cfg/x"
      check("long climbing name", Material(long):GetName(), "__error")
      check("addon under data", select("#", AddonMaterial("data/icon.png")), 0)
      check("dynamic", DynamicMaterial("menu/live", "p"):GetName(), "menu/live")
      check("dynamic refuses climbing", select("#", DynamicMaterial("../../x")), 0)
      check("dynamic empty", select("#", DynamicMaterial("")), 0)
    )lua"), "");
    // Shows which names get as far as the media services. Empty names and the climbing dynamic
    // name do not appear. Material replaces a climbing name with an empty one before loading, and
    // AddonMaterial adds "../" to its path along with fixed options.
    EXPECT_EQ(Log("media.LoadMaterial("), (std::vector<std::string>{
                                                "media.LoadMaterial(world/floor,,1,0,0)",
                                                "media.LoadMaterial(world/wall,,1,0,0)",
                                                "media.LoadMaterial(nothing/here,,1,0,0)",
                                                "media.LoadMaterial(,,1,0,0)",
                                                "media.LoadMaterial(menu/icon,,1,0,0)",
                                                "media.LoadMaterial(,,1,0,0)",
                                                "media.LoadMaterial(../data/icon.png,010101,1,1,0)",
                                                "media.LoadMaterial(menu/live,p,1,0,1)",
                                            }));
    // The engine's own lookup is tried after the media services found nothing: once for the
    // unknown name and once for each of the two climbing names, by then empty.
    EXPECT_EQ(Log("material.FindMaterial("), (std::vector<std::string>{
                                                 "material.FindMaterial(nothing/here,Lua Materials,0)",
                                                 "material.FindMaterial(,Lua Materials,0)",
                                                 "material.FindMaterial(,Lua Materials,0)",
                                             }));
    // The world material was loaded before its shader was seen, so the refusal has to give its
    // reference back.
    EXPECT_EQ(Materials().KnownMaterial("world/floor")->references, 0);

    // Without media services, Material still finds materials and the others refuse.
    host->services.mediaServices = nullptr;
    // Empties the log so the last check of this test covers just the calls made without media
    // services.
    ClearLog();
    const std::string console = ConsoleOf(R"lua(
      a = Material("menu/icon"):GetName()
      b = select("#", AddonMaterial("data/x"))
      c = select("#", DynamicMaterial("menu/live"))
      d = select("#", Material("props/crate"):SetDynamicImage("img"))
      e = Material("props/crate"):GetColor(1, 0).r
      f = select("#", Material("props/crate"):GetColor())
    )lua");
    // Material still resolves names. The three calls that need the services return no values, and
    // GetColor still returns a colour, but with red 0 where the services would have given 221.
    EXPECT_EQ(host->Eval("table.concat({a, b, c, d, e, f}, ',')"), "menu/icon,0,0,0,0,1");
    EXPECT_NE(console.find("AddonMaterial: the host's media services are not available"), std::string::npos) << console;
    EXPECT_NE(console.find("DynamicMaterial: the host's media services are not available"), std::string::npos);
    EXPECT_NE(console.find("IMaterial:SetDynamicImage: the host's media services are not available"), std::string::npos);
    EXPECT_TRUE(Log("media.").empty());
}

TEST_F(MaterialTest, ParametersReadAndWriteByName)
{
    StandIn::Material& crate = Crate(Materials());
    // The helper joins all returned values, so an empty text means that no value came back, while
    // a returned nil would read "nil". This separates the undefined $detail, pixels outside the
    // image, which read as zeros, and missing parameters, which return nothing. The linear vector
    // is the stored value raised to 2.2.
    EXPECT_EQ(RunChecks(R"lua(
      local m = Material("props/crate")
      local function all(...) local t = {...} for i = 1, select("#", ...) do t[i] = tostring(t[i]) end return table.concat(t, ",") end
      local cases = {
        {"name", all(m:GetName()), "props/crate"},
        {"not the error material", all(m:IsError()), "false"},
        {"shader", all(m:GetShader()), "VertexLitGenericX"},
        {"int", all(m:GetInt("$frame")), "2"},
        {"float", all(m:GetFloat("$alpha")), "0.5"},
        {"string", all(m:GetString("$surfaceprop")), "wood"},
        {"number as string", all(m:GetString("$frame")), "2"},
        {"undefined has no string", all(m:GetString("$detail")), ""},
        {"vector", all(m:GetVector("$color")), all(Vector(0.5, 0.25, 1))},
        {"linear vector", string.format("%.4f", m:GetVectorLinear("$color").x), string.format("%.4f", 0.5 ^ 2.2)},
        {"vector4d", all(m:GetVector4D("$tint")), "1,2,3,4"},
        {"texture", all(m:GetTexture("$basetexture")), "Texture [props/crate]"},
        {"not a texture", all(m:GetTexture("$frame")), ""},
        {"width", all(m:Width(), m:Height()), "2,2"},
        {"colour bytes", all(m:GetColor4Part(1, 0)), "221,204,187,170"},
        {"colour", (function() local c = m:GetColor(1, 0) return all(c.r, c.g, c.b, c.a) end)(), "221,204,187,170"},
        {"outside the image", all(m:GetColor4Part(5, 5)), "0,0,0,0"},
        {"missing parameter", all(m:GetInt("$nope")) .. all(m:GetFloat("$nope")) .. all(m:GetVector("$nope")), ""},
      }
      for _, c in ipairs(cases) do check(c[1], c[2], c[3]) end
    )lua"), "");
    // The many reads above share one loading of the material's parameters.
    EXPECT_EQ(crate.varLoads, 1);

    // Globals, because the steps run as separate chunks and could not see locals.
    Lua("m = Material('props/crate') other = Material('vgui/white'):GetTexture('$basetexture')");
    // The steps build on each other, so their order matters, and the recompute count is a running
    // total. It rises when an integer or texture parameter really changes: 2.9 is cut to the
    // current 2 and costs nothing, 5 raises it to 1. Float, vector and string writes leave it
    // alone. A climbing name, a collected texture, a missing parameter or a wrong argument type
    // changes neither the material nor the count.
    const struct
    {
        const char* code;
        const char* after;   // an expression shown after the step
        int recomputes;      // in total so far
    } steps[] = {
        {"m:SetInt('$frame', 2.9)", "m:GetInt('$frame')", 0},
        {"m:SetInt('$frame', 5)", "m:GetInt('$frame')", 1},
        {"m:SetFloat('$alpha', 0.25) m:SetVector('$color', Vector(1, 2, 3)) m:SetVector4D('$tint', 5, 6, 7, 8)",
         "m:GetFloat('$alpha') .. ' ' .. table.concat({m:GetVector4D('$tint')}, ' ') .. ' ' .. m:GetVector('$color').z", 1},
        {"m:SetString('$surfaceprop', 'metal')", "m:GetString('$surfaceprop')", 1},
        {"m:SetString('$surfaceprop', '../../cfg/config')", "m:GetString('$surfaceprop')", 1},
        {"m:SetUndefined('$surfaceprop')", "select('#', m:GetString('$surfaceprop'))", 1},
        {"m:SetTexture('$basetexture', other)", "m:GetTexture('$basetexture'):GetName()", 2},
        {"m:SetTexture('$basetexture', other)", "m:GetTexture('$basetexture'):GetName()", 2},
        {"m:SetTexture('$basetexture', 'props/crate')", "m:GetTexture('$basetexture'):GetName()", 3},
        {"m:SetTexture('$basetexture', '../../../etc/passwd')", "m:GetTexture('$basetexture'):GetName()", 3},
        {"getmetatable(other).__gc(other) m:SetTexture('$basetexture', other)", "tostring(other)", 3},
        {"m:SetTexture('$nope', 'vgui/white')", "m:GetTexture('$basetexture'):GetName()", 3},
        {"ok, e = pcall(m.SetTexture, m, '$basetexture', 5)", "e:match('ITexture expected, got number')", 3},
    };
    // Matched to the steps by index; adding or moving a step means doing the same here.
    const char* shown[] = {"2", "5", "0.25 5 6 7 8 3", "metal", "metal", "0", "vgui/white", "vgui/white",
                           "props/crate", "props/crate", "Texture [NULL]", "props/crate", "ITexture expected, got number"};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        Lua(steps[i].code);
        EXPECT_EQ(host->Eval(steps[i].after), shown[i]) << steps[i].code;
        EXPECT_EQ(crate.recomputes, steps[i].recomputes) << steps[i].code;
    }
    // One lookup for the whole run, from the step that sets 'props/crate' by name. The climbing
    // name and the write to the missing $nope must stop before reaching the texture lookup.
    EXPECT_EQ(Log("material.FindTexture("), (std::vector<std::string>{"material.FindTexture(props/crate,,1)"}));
}

TEST_F(MaterialTest, TexturesAndTheErrorTexture)
{
    StandIn::Material& crate = Crate(Materials());
    // A base texture parameter that holds an integer, to see what the size getters make of it.
    Materials().AddMaterial("menu/odd").Var("$basetexture").SetIntValue(3);
    StandIn::Texture& error = Materials().errorTexture;
    // The starting count is kept because the checks below compare against it rather than against
    // zero.
    const int errorReferences = error.references;
    // While texture variables are used directly, Width on the integer parameter returns no value.
    // The finaliser is then called by hand, so the script's reference is gone before the count is
    // checked.
    EXPECT_EQ(RunChecks(R"lua(
      local t = Material("props/crate"):GetTexture("$basetexture")
      local function all(...) local r = {...} for i = 1, select("#", ...) do r[i] = tostring(r[i]) end return table.concat(r, ",") end
      check("texture", all(t:GetName(), t:Width(), t:Height(), t:GetMappingWidth(), t:GetMappingHeight(), t:GetNumAnimationFrames(), t:IsError(), t:IsErrorTexture()),
        "props/crate,2,2,64,2,3,false,false")
      local c = t:GetColor(1, 0)
      check("pixel", all(c.r, c.g, c.b, c.a), "221,204,187,170")
      t:Download()
      local odd = Material("menu/odd")
      check("texture parameters hold textures here", select("#", odd:Width()), 0)
      getmetatable(t).__gc(t)
      check("collected", tostring(t), "Texture [NULL]")
      local ok, e = pcall(t.Width, t)
      check("method on it", tostring(e):match("Tried to use a NULL ITexture!$") and "ok" or tostring(e), "ok")
    )lua"), "");
    EXPECT_EQ(Materials().KnownTexture("props/crate")->downloads, 1);
    EXPECT_EQ(Materials().KnownTexture("props/crate")->references, 1) << "only the parameter holds it";
    // Reading, downloading and releasing a texture do not make the material recompute.
    EXPECT_EQ(crate.recomputes, 0);

    // Where texture parameters may hold other values, such a parameter is the error texture.
    Materials().usesTextureVarsDirectly = false;
    // The same material now reports the 16 by 16 size of the error texture. That texture serves
    // for measuring, but GetTexture on the error material gives nil instead of exposing it to
    // scripts.
    EXPECT_EQ(RunChecks(R"lua(
      local odd = Material("menu/odd")
      check("error texture width", odd:Width() .. "x" .. odd:Height(), "16x16")
      local e = Material("nothing"):GetTexture("$basetexture")
      check("the error texture is not handed out", tostring(e), "nil")
    )lua"), "");
    // Width and Height both needed the error texture, yet the count rose by one, so the reference
    // is kept and reused.
    EXPECT_EQ(error.references, errorReferences + 1) << "held once, from its first use";
    Lua("m = Material('props/crate') m:SetDynamicImage('https://example.com/x.png')");
    EXPECT_EQ(Log("media.SetDynamicImage("), (std::vector<std::string>{"media.SetDynamicImage(props/crate,https://example.com/x.png)"}));
    // One download came from the script's Download call above, the second from SetDynamicImage
    // refreshing the base texture.
    EXPECT_EQ(Materials().KnownTexture("props/crate")->downloads, 2);
    host->Shutdown();
    EXPECT_EQ(error.references, errorReferences) << "released at shutdown";
}
