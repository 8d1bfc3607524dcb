// Vector and Angle in the module's own menu state: every method once, with
// results that show the method did its own work (run also with a collection
// after every push and call).
#include "MenuFixture.h"

// One Lua script calls the methods and compares each result as text. A mismatch does not stop it:
// eq() collects the name and the value it got, and the script returns them joined, so a single run
// reports every wrong method. Results that depend on trigonometry or roots go through t(), which
// rounds each component to a thousandth, while exact ones are compared with tostring directly.
TEST_F(MenuTest, EveryVectorAndAngleMethodWorksInTheMenuState)
{
    Start();
    // Inputs are chosen so that similar methods give different results: for (3, 4, 12) the length
    // is 13, its square 169, and without z they are 5 and 25. The cross product has x = 2 * 0.5 -
    // 3 * 5 = -14. WithinAABox gets its larger corner first and must still accept the point, and
    // IsZero must accept 0.001. Normalizing brings angles into half a turn either way, so 370
    // becomes 10 and -200 becomes 160. Random results can only be checked against their range.
    const char* const script = R"lua(
local bad = {}
local function eq(name, got, want) if tostring(got) ~= want then bad[#bad + 1] = name .. "=" .. tostring(got) end end
local function r(x) return math.floor(x * 1000 + 0.5) / 1000 + 0 end
local function t(v) local x, y, z = v:Unpack() return r(x) .. " " .. r(y) .. " " .. r(z) end
local a, b = Vector(1, 2, 3), Vector(-4, 5, 0.5)
eq("add", a + b, "-3.000000 7.000000 3.500000")
eq("sub", a - b, "5.000000 -3.000000 2.500000")
eq("unm", -a, "-1.000000 -2.000000 -3.000000")
eq("mul", a * b, "-4.000000 10.000000 1.500000")
eq("div", a / 2, "0.500000 1.000000 1.500000")
eq("eq", a == Vector(1, 2, 3), "true")
local c = Vector(a) c:Add(b) c:Sub(b) c:Mul(2) c:Div(2) eq("in place", c, "1.000000 2.000000 3.000000")
eq("normal", t(Vector(0, 3, 4):GetNormalized()), "0 0.6 0.8")
local n = Vector(0, 0, 9) n:Normalize() eq("normalize", n, "0.000000 0.000000 1.000000")
eq("dot", a:DotProduct(b), "7.5")
eq("cross", a:Cross(b), "-14.000000 -12.500000 13.000000")
eq("distance", Vector(0, 0, 0):Distance(Vector(3, 4, 12)), "13")
eq("distance2d", Vector(0, 0, 0):Distance2D(Vector(3, 4, 12)), "5")
eq("distance2dsqr", Vector(0, 0, 0):Distance2DSqr(Vector(3, 4, 12)), "25")
eq("disttosqr", Vector(0, 0, 0):DistToSqr(Vector(3, 4, 12)), "169")
eq("length", Vector(3, 4, 12):Length(), "13")
eq("lengthsqr", Vector(3, 4, 12):LengthSqr(), "169")
eq("length2d", Vector(3, 4, 12):Length2D(), "5")
eq("length2dsqr", Vector(3, 4, 12):Length2DSqr(), "25")
eq("angle", t(Vector(1, 1, 0):Angle()), "0 45 0")
eq("angleex", t(Vector(0, 1, 0):AngleEx(Vector(0, 0, 1))), "0 90 0")
local rot = Vector(1, 0, 0) rot:Rotate(Angle(0, 180, 0)) eq("rotate", t(rot), "-1 0 0")
eq("within", Vector(1, 1, 1):WithinAABox(Vector(2, 2, 2), Vector(0, 0, 0)), "true")
eq("iszero", Vector(0.001, 0, 0):IsZero(), "true")
eq("tol", a:IsEqualTol(Vector(1.1, 2, 3), 0.2), "true")
local z = Vector(a) z:Zero() eq("zero", z, "0.000000 0.000000 0.000000")
local s = Vector() s:Set(b) s:SetUnpacked(s.x, s.y, 9) eq("set", s, "-4.000000 5.000000 9.000000")
eq("totable", table.concat(a:ToTable(), ","), "1,2,3")
local rnd = Vector() rnd:Random(5, 6) eq("random", rnd.x >= 5 and rnd.x <= 6, "true")
local neg = Vector(a) neg:Negate() eq("negate", neg, "-1.000000 -2.000000 -3.000000")
eq("negated", a:GetNegated(), "-1.000000 -2.000000 -3.000000")
eq("lerp", LerpVector(0.5, a, b), "-1.500000 3.500000 1.750000")
local lo, hi = Vector(3, 1, 2), Vector(1, 2, 1) OrderVectors(lo, hi) eq("order", tostring(lo) .. tostring(hi), "1.000000 1.000000 1.0000003.000000 2.000000 2.000000")

local p, q = Angle(10, 20, 30), Angle(1, 2, 3)
eq("aadd", p + q, "11.000 22.000 33.000")
eq("asub", p - q, "9.000 18.000 27.000")
eq("aunm", -q, "-1.000 -2.000 -3.000")
eq("amul", q * 2, "2.000 4.000 6.000")
eq("adiv", p / 10, "1.000 2.000 3.000")
eq("aeq", q == Angle(1, 2, 3), "true")
local m = Angle(q) m:Add(p) m:Sub(p) m:Mul(4) m:Div(2) eq("ainplace", m, "2.000 4.000 6.000")
eq("atol", p:IsEqualTol(Angle(10.5, 20, 30), 0.5), "true")
eq("forward", t(Angle(0, 180, 0):Forward()), "-1 0 0")
eq("right", t(Angle(0, 90, 0):Right()), "1 0 0")
eq("up", t(Angle(0, 0, 90):Up()), "0 -1 0")
local turn = Angle(0, 0, 0) turn:RotateAroundAxis(Vector(0, 0, 1), -90) eq("rotatearound", t(turn), "0 -90 0")
local w = Angle(0, 370, -200) w:Normalize() eq("anormalize", w, "0.000 10.000 160.000")
local az = Angle(p) az:Zero() eq("azero", az:IsZero(), "true")
local as = Angle() as:Set(p) as:SetUnpacked(as.p, as.y, 7) eq("aset", as, "10.000 20.000 7.000")
eq("atotable", table.concat(p:ToTable(), ","), "10,20,30")
local ar = Angle() ar:Random(1, 2) eq("arandom", ar.yaw >= 1 and ar.yaw <= 2, "true")
eq("lerpangle", t(LerpAngle(0.5, Angle(0, 0, 0), Angle(0, 60, 0))), "0 30 0")
return table.concat(bad, "; ")
)lua";
    // The script ends with a return, so it is wrapped in a function that is called at once, and
    // its text lands in a global that the next line can read. An error raised by a method stops
    // the test here, before the comparison.
    ASSERT_TRUE(host->RunLua(std::string("result = (function() ") + script + " end)()", "values"));
    // An empty text means that no check failed; otherwise the failure message shows entries such
    // as "dot=" followed by the value received.
    EXPECT_EQ(host->Eval("result"), "");
}
