// The value classes Vector and Angle in a menu state: constructors, keys,
// single-precision arithmetic against double references, the kept quirks,
// and blocks that carry a class metatable without being one of its values.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BareMenuState.h"
#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lualibs/Angle.h"
#include "lualibs/Vector.h"
#include "tier0/random.h"

namespace
{
// check(cases): every case is {expression text, expected tostring}; returns
// the mismatches, one line each, or "" when all agree.
const char* const kCheckHelper = R"lua(
function check(cases)
    local bad = {}
    for _, case in ipairs(cases) do
        local f = assert(loadstring("return " .. case[1]))
        local ok, got = pcall(f)
        got = ok and tostring(got) or ("error: " .. tostring(got))
        if got ~= case[2] then bad[#bad + 1] = case[1] .. " -> " .. got .. " (want " .. case[2] .. ")" end
    end
    return table.concat(bad, "\n")
end
-- Three components rounded to fixed decimals (so a float's -4e-8 reads 0).
function fmt(v, places)
    local m = 10 ^ (places or 4)
    local out = {}
    for i, c in ipairs({v:Unpack()}) do
        out[i] = string.format("%." .. (places or 4) .. "f", math.floor(c * m + 0.5) / m + 0)
    end
    return table.concat(out, " ")
end
function try(f, ...) local ok, err = pcall(f, ...) return ok and "ok" or tostring(err) end
)lua";

// Fixture that loads the Lua helpers into each test's state. Text results go through Eval and
// check, while Components and Number read numbers straight from the Lua stack, so float rounding
// can be compared without passing through tostring.
class ValueClassTest : public BareMenuState
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because Exec needs a working Lua state. The assertion stops
        // a test whose helpers did not load, as its cases would otherwise fail for an unrelated
        // reason.
        BareMenuState::SetUp();
        ASSERT_TRUE(Exec(kCheckHelper));
    }

    // The three components of a Lua expression's Vector or Angle.
    std::array<double, 3> Components(const std::string& expression)
    {
        // NaN marks a script that failed to run. It compares unequal to everything, so a broken
        // expression cannot pass as a zero vector.
        std::array<double, 3> out{NAN, NAN, NAN};
        // The depth before the run locates the results: v[1], v[2] and v[3] land at top + 1 to top
        // + 3, whatever was on the stack already.
        int top = lua->GetTop();
        if (!lua->RunCode("test", "", ("local v = " + expression + " return v[1], v[2], v[3]").c_str(), true, true,
                          true, false))
            return out;
        for (int i = 0; i < 3; ++i)
            out[i] = lua->ToNumber(top + 1 + i);
        // Pops down to the recorded depth and not by a fixed count, so repeated calls within one
        // test do not pile up values.
        lua->Pop(lua->GetTop() - top);
        return out;
    }

    double Number(const std::string& expression)
    {
        // Works as Components does, for one result at top + 1. The expression is placed after
        // "return", so statements have to be wrapped in a function that is called at once.
        int top = lua->GetTop();
        double value = NAN;
        if (lua->RunCode("test", "", ("return " + expression).c_str(), true, true, true, false))
            value = lua->ToNumber(top + 1);
        lua->Pop(lua->GetTop() - top);
        return value;
    }
};

// Nine significant digits are enough to bring any finite float back unchanged. 0.1f is written as
// 0.100000001, which narrows to the same float when the constructor stores it, so the C++
// reference and Lua start from equal inputs.
std::string LuaNumber(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Builds constructor source text, not tostring output: {1, 2, 3} becomes "Vector(1, 2, 3)", ready
// to be pasted into a larger expression.
std::string VectorText(const std::array<float, 3>& v, const char* type = "Vector")
{
    return std::string(type) + "(" + LuaNumber(v[0]) + ", " + LuaNumber(v[1]) + ", " + LuaNumber(v[2]) + ")";
}
}

TEST_F(ValueClassTest, VectorConstructorsAndCopies)
{
    // A lone string is parsed as up to three numbers separated by white space, but with further
    // arguments each one is converted by itself, so '1 2' beside 8 and 9 gives 0. Arguments that
    // do not convert also give 0, including a value of the other class. The doubled backslashes
    // survive the raw string; Lua's outer string halves them, and loadstring then turns them into
    // a real tab and newline.
    EXPECT_EQ(Eval(R"lua(return check{
        {"Vector()", "0.000000 0.000000 0.000000"},
        {"Vector(1)", "1.000000 0.000000 0.000000"},
        {"Vector(1, 2)", "1.000000 2.000000 0.000000"},
        {"Vector(nil, 2, 3)", "0.000000 2.000000 3.000000"},
        {"Vector(true)", "0.000000 0.000000 0.000000"},
        {"Vector({}, nil, '7')", "0.000000 0.000000 7.000000"},
        {"Vector('1 2 3')", "1.000000 2.000000 3.000000"},
        {"Vector('  -1.5\\t2e1\\n3 trailing')", "-1.500000 20.000000 3.000000"},
        {"Vector('5')", "5.000000 0.000000 0.000000"},
        {"Vector('1,2,3')", "0.000000 0.000000 0.000000"},
        {"Vector('1 2', 8, 9)", "0.000000 8.000000 9.000000"},
        {"Vector(Vector(4, 5, 6))", "4.000000 5.000000 6.000000"},
        {"Vector(Angle(4, 5, 6))", "0.000000 0.000000 0.000000"},
        {"Angle()", "0.000 0.000 0.000"},
        {"Angle(90)", "90.000 0.000 0.000"},
        {"Angle('10 20 30')", "10.000 20.000 30.000"},
        {"Angle(Angle(1, 2, 3))", "1.000 2.000 3.000"},
        {"Angle(false, {})", "0.000 0.000 0.000"},
    })lua"),
              "");

    // A copy is independent of its source, both ways.
    EXPECT_EQ(Eval("local v = Vector(1, 2, 3) local c = Vector(v) c.x = 9 v.y = 8 return tostring(v) .. '|' .. tostring(c)"),
              "1.000000 8.000000 3.000000|9.000000 2.000000 3.000000");
    EXPECT_EQ(Eval("local a = Angle(1, 2, 3) local c = Angle(a) c.p = 9 return tostring(a)"), "1.000 2.000 3.000");
}

TEST_F(ValueClassTest, KeysSelectComponentsByNumberOrFirstLetterAndMethodsWin)
{
    // v and a are globals because check compiles each case with loadstring, and such a chunk
    // cannot see the caller's locals. Numeric keys drop their fraction, so 1.9 selects component
    // 1, and 0, 4 and NaN select nothing. The letter r means the first component of a Vector but
    // the third of an Angle.
    EXPECT_EQ(Eval(R"lua(v = Vector(1, 2, 3) a = Angle(4, 5, 6) return check{
        {"v.x", "1"}, {"v.X", "1"}, {"v.r", "1"}, {"v.red", "1"}, {"v[1]", "1"}, {"v[1.9]", "1"},
        {"v.y", "2"}, {"v.g", "2"}, {"v.green", "2"}, {"v[2]", "2"},
        {"v.z", "3"}, {"v.b", "3"}, {"v.blue", "3"}, {"v[3]", "3"},
        {"v[0]", "nil"}, {"v[4]", "nil"}, {"v[-1]", "nil"}, {"v[0/0]", "nil"}, {"v.w", "nil"}, {"v['']", "nil"},
        {"v.Length == getmetatable(v).Length", "true"}, {"type(v.Length)", "function"},
        {"a.p", "4"}, {"a.P", "4"}, {"a.x", "4"}, {"a.pitch", "4"}, {"a[1]", "4"},
        {"a.y", "5"}, {"a.yaw", "5"}, {"a[2]", "5"},
        {"a.r", "6"}, {"a.z", "6"}, {"a.roll", "6"}, {"a[3]", "6"},
        {"a.w", "nil"}, {"a.g", "nil"}, {"a[4]", "nil"}, {"type(a.Forward)", "function"},
    })lua"),
              "");

    // Stores narrow to float, a key that selects nothing stores nothing, and
    // the value is checked first either way.
    EXPECT_EQ(Number("Vector(0.1, 0, 0).x"), static_cast<double>(0.1f));
    // 0.1f widened to double is about 0.10000000149, not 0.1, so this equality would fail if the
    // component were kept in double precision.
    EXPECT_EQ(Number("Angle(0, 0.1, 0).yaw"), static_cast<double>(0.1f));
    // The unknown key w is ignored without an error, while the stores through a number and through
    // a colour name take effect, leaving 1, 0.1 and 7.
    EXPECT_EQ(Eval("local v = Vector(1, 2, 3) v.w = 5 v[2] = 0.1 v.blue = 7 return tostring(v)"),
              "1.000000 0.100000 7.000000");
    EXPECT_EQ(Number("(function() local v = Vector() v.z = 0.3 return v.z end)()"), static_cast<double>(0.3f));
    // Each pair holds a script and a part of the message it must raise. The v.w case shows the
    // order of the checks: the key selects nothing, yet the wrong value type still raises.
    const char* const failures[][2] = {
        {"local v = Vector() v.x = 'a'", "number expected, got string"},
        {"local v = Vector() v.w = 'a'", "number expected, got string"},
        {"local v = Vector() v[{}] = 1", "string expected, got table"},
        {"return Vector()[true]", "string expected, got boolean"},
        {"local a = Angle() a.p = {}", "number expected, got table"},
        {"return Angle()[Vector()]", "string expected"},
    };
    for (const auto& failure : failures)
    {
        // The script runs inside a function passed to try, so the error comes back as text. Only a
        // substring is compared, which leaves room for a position or other wording around it.
        std::string message = Eval(std::string("return try(function() ") + failure[0] + " end)");
        EXPECT_NE(message.find(failure[1]), std::string::npos) << failure[0] << ": " << message;
    }
}

TEST_F(ValueClassTest, VectorArithmeticIsSinglePrecision)
{
    // The inputs mix plain integers with very different magnitudes. No component is zero, and
    // neither is any of the scalars below, so each quotient and the normal have a finite
    // reference.
    const std::array<float, 3> inputs[][2] = {
        {{1, 2, 3}, {4, -5, 6}},
        {{0.1f, 0.2f, 0.3f}, {1e-3f, 1234.5678f, -7.25f}},
        {{-3.75f, 1e6f, 2.5e-4f}, {0.3f, -0.7f, 123.456f}},
    };
    const float scalars[] = {3, 0.1f, -2.5f};
    for (const auto& pair : inputs)
    {
        const std::array<float, 3>& a = pair[0];
        const std::array<float, 3>& b = pair[1];
        const std::string va = VectorText(a), vb = VectorText(b);
        SCOPED_TRACE(va + " " + vb);

        // The reference is computed in double and narrowed once at the end. EXPECT_FLOAT_EQ
        // accepts a difference of up to four units in the last place, which covers the rounding of
        // intermediate float steps.
        auto expectEach = [&](const std::string& expression, auto reference) {
            std::array<double, 3> got = Components(expression);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(static_cast<float>(got[i]), static_cast<float>(reference(i))) << expression << " [" << i << "]";
        };
        expectEach(va + " + " + vb, [&](int i) { return double(a[i]) + b[i]; });
        expectEach(va + " - " + vb, [&](int i) { return double(a[i]) - b[i]; });
        expectEach("-" + va, [&](int i) { return -double(a[i]); });
        expectEach(va + " * " + vb, [&](int i) { return double(a[i]) * b[i]; });
        expectEach(va + " / " + vb, [&](int i) { return double(a[i]) / b[i]; });
        expectEach(va + ":GetNegated()", [&](int i) { return -double(a[i]); });
        // The indices run cyclically: for i = 0, j is 1 and k is 2, giving a[1] * b[2] - a[2] *
        // b[1]. For the first pair that is 2 * 6 - 3 * -5 = 27.
        expectEach(va + ":Cross(" + vb + ")", [&](int i) {
            int j = (i + 1) % 3, k = (i + 2) % 3;
            return double(a[j]) * b[k] - double(a[k]) * b[j];
        });
        // The fraction comes first and weighs the second vector: from 1 to 4 at 0.25 the result is
        // 1.75.
        expectEach("LerpVector(0.25, " + va + ", " + vb + ")", [&](int i) { return a[i] + (double(b[i]) - a[i]) * 0.25; });
        for (float s : scalars)
        {
            expectEach(va + " * " + LuaNumber(s), [&](int i) { return double(a[i]) * s; });
            expectEach(LuaNumber(s) + " * " + va, [&](int i) { return double(a[i]) * s; });
            expectEach(va + " / " + LuaNumber(s), [&](int i) { return double(a[i]) / s; });
            // A number divided by a vector is the vector divided by the number.
            expectEach(LuaNumber(s) + " / " + va, [&](int i) { return double(a[i]) / s; });
            // Div, Mul, Add and Sub change the vector in place, so the wrapper returns v itself
            // and the test does not depend on what the method returns.
            expectEach("(function() local v = " + va + " v:Div(" + LuaNumber(s) + ") return v end)()",
                       [&](int i) { return double(a[i]) / s; });
            expectEach("(function() local v = " + va + " v:Mul(" + LuaNumber(s) + ") return v end)()",
                       [&](int i) { return double(a[i]) * s; });
        }
        expectEach("(function() local v = " + va + " v:Add(" + vb + ") return v end)()", [&](int i) { return double(a[i]) + b[i]; });
        expectEach("(function() local v = " + va + " v:Sub(" + vb + ") return v end)()", [&](int i) { return double(a[i]) - b[i]; });
        expectEach("(function() local v = " + va + " v:Mul(" + vb + ") return v end)()", [&](int i) { return double(a[i]) * b[i]; });
        expectEach("(function() local v = " + va + " v:Div(" + vb + ") return v end)()", [&](int i) { return double(a[i]) / b[i]; });

        double length = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
        expectEach(va + ":GetNormal()", [&](int i) { return a[i] / length; });
        double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
        // These methods return one number each, so they are read through Number and have
        // references of their own. The 2D forms leave out the third component, and DotProduct is
        // held to the same reference as Dot.
        const struct
        {
            std::string expression;
            double reference;
        } scalarsOut[] = {
            {va + ":Dot(" + vb + ")", double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]},
            {va + ":DotProduct(" + vb + ")", double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]},
            {va + ":Length()", length},
            {va + ":LengthSqr()", length * length},
            {va + ":Length2D()", std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1])},
            {va + ":Length2DSqr()", double(a[0]) * a[0] + double(a[1]) * a[1]},
            {va + ":Distance(" + vb + ")", std::sqrt(dx * dx + dy * dy + dz * dz)},
            {va + ":DistToSqr(" + vb + ")", dx * dx + dy * dy + dz * dz},
            {va + ":Distance2D(" + vb + ")", std::sqrt(dx * dx + dy * dy)},
            {va + ":Distance2DSqr(" + vb + ")", dx * dx + dy * dy},
        };
        for (const auto& c : scalarsOut)
        {
            double got = Number(c.expression);
            // Single precision: a float result, within float rounding of the reference.
            EXPECT_EQ(got, static_cast<double>(static_cast<float>(got))) << c.expression;
            // The tolerance grows with the reference, since sums of products gather more rounding
            // than a single operation. For the first pair the dot product is 4 - 10 + 18 = 12,
            // which allows about 4.8e-5. The small constant keeps the bound above zero when the
            // reference is near zero.
            EXPECT_NEAR(got, c.reference, std::fabs(c.reference) * 4e-6 + 1e-9) << c.expression;
        }
    }
}

TEST_F(ValueClassTest, VectorQuirksAndEdgeCases)
{
    // IsZero accepts components below 0.01 in size, and 0.01 itself is already outside.
    // WithinAABox takes its corners in either order and includes the faces, and IsEqualTol
    // includes the tolerance itself. Angle gives 270, not -90, for straight up. The text of the
    // huge vector would be longer, but is cut to 127 characters.
    EXPECT_EQ(Eval(R"lua(return check{
        {"2 / Vector(4, 4, 4)", "2.000000 2.000000 2.000000"},
        {"Vector(4, 4, 4) / 2", "2.000000 2.000000 2.000000"},
        {"Vector(0.0099, 0, 0):IsZero()", "true"},
        {"Vector(0, -0.0099, 0.0099):IsZero()", "true"},
        {"Vector(0.01, 0, 0):IsZero()", "false"},
        {"Vector(0, 0, -0.01):IsZero()", "false"},
        {"Vector(1, 2, 3) == Vector(1, 2, 3)", "true"},
        {"Vector(1, 2, 3) == Vector(1, 2, 3.0001)", "false"},
        {"Vector(1, 2, 3) ~= Vector(1, 2, 4)", "true"},
        {"tostring(Vector(1, 2, 3))", "1.000000 2.000000 3.000000"},
        {"#tostring(Vector(1e38, -1e38, 1e38))", "127"},
        {"Vector(5, 5, 5):WithinAABox(Vector(0, 0, 0), Vector(10, 10, 10))", "true"},
        {"Vector(5, 5, 5):WithinAABox(Vector(10, 10, 10), Vector(0, 0, 0))", "true"},
        {"Vector(10, 0, 5):WithinAABox(Vector(10, 10, 10), Vector(0, 0, 0))", "true"},
        {"Vector(10.001, 0, 5):WithinAABox(Vector(0, 0, 0), Vector(10, 10, 10))", "false"},
        {"Vector(5, -1, 5):WithinAABox(Vector(10, 10, 10), Vector(0, 0, 0))", "false"},
        {"Vector(1, 1, 1):IsEqualTol(Vector(1.5, 0.5, 1), 0.5)", "true"},
        {"Vector(1, 1, 1):IsEqualTol(Vector(1.6, 1, 1), 0.5)", "false"},
        {"Vector(0, 0, 1):Angle()", "270.000 0.000 0.000"},
        {"Vector(0, 0, -3):Angle()", "90.000 0.000 0.000"},
        {"Vector(0, -1, 0):Angle().yaw", "270"},
        {"Vector(-2, 0, 0):Angle().yaw", "180"},
        {"Vector(0, 0, 0):GetNormal()", "0.000000 0.000000 0.000000"},
        {"select('#', Vector(1, 2, 3):Unpack())", "3"},
        {"select(3, Vector(1, 2, 3):Unpack())", "3"},
        {"table.concat(Vector(1, 2, 3):ToTable(), ',')", "1,2,3"},
        {"#Vector(1, 2, 3):ToTable()", "3"},
        {"Angle(1, 2, 3):ToTable()[2]", "2"},
    })lua"),
              "");

    // Sorts each component separately and writes to both arguments: 5 and 1 swap, 0 and 7 stay, 9
    // and 3 swap. The result is a minimum and a maximum corner, not one of the original vectors in
    // front of the other.
    EXPECT_EQ(Eval("local a, b = Vector(5, 0, 9), Vector(1, 7, 3) OrderVectors(a, b) return tostring(a) .. '|' .. tostring(b)"),
              "1.000000 0.000000 3.000000|5.000000 7.000000 9.000000");
    // The length is 5, so the normal is 0.6, 0.8, 0. Printing v as well shows that GetNormal
    // leaves its source alone, unlike Normalize.
    EXPECT_EQ(Eval("local v = Vector(3, 4, 0) local n = v:GetNormal() return tostring(v) .. '|' .. tostring(n)"),
              "3.000000 4.000000 0.000000|0.600000 0.800000 0.000000");
    // A zero length has to be handled apart, as dividing by it would give NaN components.
    EXPECT_EQ(Eval("local v = Vector() v:Normalize() return tostring(v)"), "0.000000 0.000000 0.000000");
    EXPECT_EQ(Eval("local v = Vector(1, 2, 3) v:Zero() return tostring(v)"), "0.000000 0.000000 0.000000");
    // Set copies the components, and Negate then works in place, so the old 1, 2, 3 leave no
    // trace.
    EXPECT_EQ(Eval("local v = Vector(1, 2, 3) v:Set(Vector(4, 5, 6)) v:Negate() return tostring(v)"),
              "-4.000000 -5.000000 -6.000000");
    EXPECT_EQ(Eval("local v = Vector() v:SetUnpacked(1, 2, 3) return tostring(v)"), "1.000000 2.000000 3.000000");
    // A yaw of 90 turns x into y.
    EXPECT_EQ(Eval("local v = Vector(1, 0, 0) v:Rotate(Angle(0, 90, 0)) return fmt(v)"),
              "0.0000 1.0000 0.0000");
    // Forward along x with up along z is the zero angle; tilted up, its roll.
    EXPECT_EQ(Eval("return fmt(Vector(1, 0, 0):AngleEx(Vector(0, 0, 1)), 3)"),
              "0.000 0.000 0.000");
    EXPECT_EQ(Eval("return fmt(Vector(1, 0, 0):AngleEx(Vector(0, -1, 1)), 3)"),
              "0.000 0.000 45.000");

    // Random stays inside its bounds, the defaults being -1 and 1.
    RandomSeed(7);
    // Starting from 9 makes a component that Random left untouched fail at once. The second range
    // shares no value with the first, so stale values from the first call would show up there too.
    // The fixed seed starts the sequence from the same point on each run.
    EXPECT_EQ(Eval(R"lua(
        for i = 1, 200 do
            local v = Vector(9, 9, 9) v:Random()
            for _, c in ipairs(v:ToTable()) do if c < -1 or c > 1 then return 'out ' .. c end end
            v:Random(10, 20)
            for _, c in ipairs(v:ToTable()) do if c < 10 or c > 20 then return 'out ' .. c end end
        end
        return 'inside')lua"),
              "inside");
}

TEST_F(ValueClassTest, WrongOperandsRaiseTheTypeErrorNamingTheClass)
{
    // The binary operators report which operand was wrong, so 1 - Vector blames argument 1. A
    // right operand of * that is not a Vector is treated as a scalar, hence "number expected" for
    // a string or table. Angle has no product with another Angle, so there too a number is asked
    // for.
    const char* const cases[][2] = {
        {"return Vector(1, 2, 3) + 1", "bad argument #2 to '__add' (Vector expected, got number)"},
        {"return 1 - Vector(1, 2, 3)", "bad argument #1 to '__sub' (Vector expected, got number)"},
        {"return Vector() * 'x'", "number expected, got string"},
        {"return Vector() * {}", "number expected, got table"},
        {"return Vector():Dot(Angle())", "Vector expected, got Angle"},
        {"return Vector():Rotate(Vector())", "Angle expected, got Vector"},
        {"return Vector.Length({})", "Vector expected, got table"},
        {"return Angle() + Vector()", "Angle expected, got Vector"},
        {"return Angle() * Angle()", "number expected"},
        {"return Angle():RotateAroundAxis(Angle(), 90)", "Vector expected, got Angle"},
        {"return LerpAngle(0.5, Angle(), 5)", "Angle expected, got number"},
        {"return LerpVector('x', Vector(), Vector())", "number expected, got string"},
        {"return Vector():IsEqualTol(Vector())", "number expected, got no value"},
    };
    ASSERT_TRUE(Exec("Vector = Vector Angle = Angle VectorMeta = getmetatable(Vector()) Vector_ = Vector"));
    for (const auto& c : cases)
    {
        // A copy, because the table entry is constant and one case is swapped for other code
        // before it runs. The failure output still shows the entry as written.
        std::string code = c[0];
        // Vector.Length: reach the method through the metatable.
        if (code.find("Vector.Length") != std::string::npos)
            code = "return getmetatable(Vector()).Length({})";
        std::string message = Eval("return try(function() " + code + " end)");
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << ": " << message;
    }
}

TEST_F(ValueClassTest, AngleMethodsAndQuirks)
{
    // The helpers are globals so that the compiled cases can call them. Normalize maps 540 to 180
    // and -190 to 170 but keeps both -180 and 180. RotateAroundAxis uses the axis length as given:
    // length 2 at 90 degrees yields 146.3099, the angle of (-3, 2). IsZero has no tolerance here,
    // unlike Vector's. LerpAngle goes the short way from 350 to 10 through 0, does not clamp a
    // fraction of 1.5, and returns equal ends unreduced, as with 720.
    EXPECT_EQ(Eval(R"lua(
        f = fmt
        function n(p, y, r) local a = Angle(p, y, r) a:Normalize() return tostring(a) end
        function turned(a, axis, deg) a:RotateAroundAxis(axis, deg) return f(a) end
        return check{
        {"n(0, 540, -190)", "0.000 180.000 170.000"},
        {"n(0, -180, 180)", "0.000 -180.000 180.000"},
        {"n(360, 181, -181)", "0.000 -179.000 179.000"},
        {"n(725, -725, 90)", "5.000 -5.000 90.000"},
        {"f(Angle(0, 90, 0):Forward())", "0.0000 1.0000 0.0000"},
        {"f(Angle(0, 0, 0):Right())", "0.0000 -1.0000 0.0000"},
        {"f(Angle(0, 0, 0):Up())", "0.0000 0.0000 1.0000"},
        {"f(Angle(90, 0, 0):Forward())", "0.0000 0.0000 -1.0000"},
        {"turned(Angle(0, 0, 0), Vector(0, 0, 1), 90)", "0.0000 90.0000 0.0000"},
        {"turned(Angle(0, 90, 0), Vector(0, 0, 1), -45)", "0.0000 45.0000 0.0000"},
        {"turned(Angle(0, 90, 0), Vector(0, 1, 0), 30)", "0.0000 90.0000 30.0000"},
        {"turned(Angle(0, 90, 0), Vector(1, 0, 0), 30)", "-30.0000 90.0000 0.0000"},
        {"turned(Angle(0, 0, 0), Vector(1, 0, 0), 30)", "0.0000 0.0000 30.0000"},
        {"turned(Angle(0, 0, 0), Vector(0, 0, 2), 90)", "0.0000 146.3099 0.0000"},
        {"tostring(Angle(1, 2, 3))", "1.000 2.000 3.000"},
        {"#tostring(Angle(1e38, 1e38, 1e38))", "63"},
        {"Angle(0, 0, 0.001):IsZero()", "false"},
        {"Angle(0, -0, 0):IsZero()", "true"},
        {"Angle(1, 2, 3) == Angle(1, 2, 3)", "true"},
        {"Angle(1, 2, 3) == Angle(1, 2, 4)", "false"},
        {"Angle(1, 2, 3) == Vector(1, 2, 3)", "false"},
        {"10 / Angle(20, 20, 20)", "2.000 2.000 2.000"},
        {"Angle(20, 20, 20) / 10", "2.000 2.000 2.000"},
        {"2 * Angle(1, 2, 3)", "2.000 4.000 6.000"},
        {"Angle(1, 2, 3) * 2", "2.000 4.000 6.000"},
        {"Angle(1, 2, 3) + Angle(1, 1, 1)", "2.000 3.000 4.000"},
        {"Angle(1, 2, 3) - Angle(1, 1, 1)", "0.000 1.000 2.000"},
        {"-Angle(1, 2, 3)", "-1.000 -2.000 -3.000"},
        {"Angle(10, 20, 30):IsEqualTol(Angle(11, 19, 30), 1)", "true"},
        {"Angle(10, 20, 30):IsEqualTol(Angle(11.5, 19, 30), 1)", "false"},
        {"f(LerpAngle(0.5, Angle(0, 350, 0), Angle(0, 10, 0)))", "0.0000 0.0000 0.0000"},
        {"f(LerpAngle(0.5, Angle(0, 0, 0), Angle(0, 90, 0)))", "0.0000 45.0000 0.0000"},
        {"LerpAngle(1.5, Angle(0, 0, 0), Angle(0, 40, 0)).yaw > 40", "true"},
        {"LerpAngle(0.5, Angle(1, 720, 3), Angle(1, 720, 3))", "1.000 720.000 3.000"},
    })lua"),
              "");

    // A copy when both ends are equal: a new value, not the argument.
    EXPECT_EQ(Eval("local a = Angle(1, 2, 3) local l = LerpAngle(0.5, a, a) l.p = 9 return tostring(a) .. '|' .. tostring(rawequal(a, l))"),
              "1.000 2.000 3.000|false");
    // Followed step by step: Add gives 2, 3, 4; Sub gives 2, 3, 3; Mul gives 4, 6, 6; Div by 4
    // gives 1, 1.5, 1.5. Each call has to change a in place for the next one to build on it.
    EXPECT_EQ(Eval("local a = Angle(1, 2, 3) a:Add(Angle(1, 1, 1)) a:Sub(Angle(0, 0, 1)) a:Mul(2) a:Div(4) return tostring(a)"),
              "1.000 1.500 1.500");
    // b is copied between Set and Zero, so it must keep 4, 5, 6 after a is cleared.
    EXPECT_EQ(Eval("local a = Angle(1, 2, 3) a:Set(Angle(4, 5, 6)) local b = Angle(a) a:Zero() return tostring(a) .. '|' .. tostring(b)"),
              "0.000 0.000 0.000|4.000 5.000 6.000");
    EXPECT_EQ(Eval("local a = Angle() a:SetUnpacked(7, 8, 9) return tostring(a)"), "7.000 8.000 9.000");
    RandomSeed(11);
    // Without arguments the range for an Angle is -360 to 360, wider than Vector's -1 to 1.
    EXPECT_EQ(Eval(R"lua(
        for i = 1, 200 do
            local a = Angle(1, 2, 3) a:Random()
            for _, c in ipairs(a:ToTable()) do if c < -360 or c > 360 then return 'out ' .. c end end
        end
        return 'inside')lua"),
              "inside");
}

TEST_F(ValueClassTest, BlocksThatOnlyCarryTheMetatableAreNotValues)
{
    // A header-only block made for Vector (no payload behind it), an empty
    // block and a Vector given the Angle metatable: each raises the type
    // error and no method reads past the block.
    static int native = 0;
    // The block carries the Vector type but only refers to the native int, with no three floats
    // behind it. Checking the type tag alone would accept it.
    lua->PushTypedUserdata(&native, LuaType_Vector);
    SetGlobalFromTop("short");
    lua->NewUserdata(0);
    SetGlobalFromTop("proxy");
    // debug.setmetatable is used since it works on userdata, which the plain setmetatable refuses.
    // moved keeps its Vector contents and only changes its metatable.
    ASSERT_TRUE(Exec("debug.setmetatable(proxy, getmetatable(Vector())) "
                     "moved = Vector(1, 2, 3) debug.setmetatable(moved, getmetatable(Angle()))"));
    // The messages name the same class twice because the reported name matches the metatable while
    // the check also looks at the block itself. The cases cover tostring, reads, writes,
    // operators, methods and an argument, since each of these reaches the components.
    const char* const cases[][2] = {
        {"return tostring(short)", "Vector expected, got Vector"},
        {"return short.x", "Vector expected, got Vector"},
        {"short.x = 1", "Vector expected, got Vector"},
        {"return short + Vector()", "Vector expected, got Vector"},
        {"return Vector(1, 2, 3):Dot(short)", "Vector expected, got Vector"},
        {"return proxy:Length()", "Vector expected, got Vector"},
        {"return moved.p", "Angle expected, got Angle"},
        {"return moved:Forward()", "Angle expected, got Angle"},
    };
    for (const auto& c : cases)
    {
        std::string message = Eval(std::string("return try(function() ") + c[0] + " end)");
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << ": " << message;
    }
    // Constructors do not copy from them either.
    EXPECT_EQ(Eval("return tostring(Vector(short))"), "0.000000 0.000000 0.000000");
    // Comparison answers false here and does not raise, even though the components of moved are
    // the same three numbers.
    EXPECT_EQ(Eval("return moved == Angle(1, 2, 3)"), "false");
}

TEST_F(ValueClassTest, NativeAccessorsPushAndReadValues)
{
    // The five pushes below leave, from -5 to -1, a Vector, an Angle, a Vector from null, a zero
    // Angle and a zero Vector. The negative indices in the checks hold only while nothing else is
    // pushed.
    const float v[3] = {1.5f, -2, 3};
    PushVector(lua, v);
    PushAngle(lua, v);
    // A null source is allowed and stands for zeros, as the check at index -3 confirms.
    PushVector(lua, nullptr);
    PushZeroAngle(lua);
    PushZeroVector(lua);
    EXPECT_EQ(lua->TypeAt(-5), LuaType_Vector);
    EXPECT_EQ(lua->TypeAt(-4), LuaType_Angle);
    const float* readVector = VectorAt(lua, -5);
    ASSERT_NE(readVector, nullptr);
    EXPECT_EQ(readVector[0], 1.5f);
    EXPECT_EQ(readVector[1], -2.0f);
    EXPECT_EQ(GetAngleArg(lua, -4)[2], 3.0f);
    // The At readers return null for the other class and raise no error, so a caller has to test
    // the pointer before using it. An index past the top gives null as well.
    EXPECT_EQ(VectorAt(lua, -4), nullptr);
    EXPECT_EQ(AngleAt(lua, -5), nullptr);
    EXPECT_EQ(VectorAt(lua, -3)[0], 0.0f);
    EXPECT_EQ(AngleAt(lua, -2)[1], 0.0f);
    EXPECT_EQ(VectorAt(lua, 99), nullptr);
    // Each push is a value of its own.
    GetVectorArg(lua, -1)[0] = 5;
    // The write went through the returned pointer into the top value. The other zero Vector must
    // still read 0, which would fail if zero vectors shared storage.
    EXPECT_EQ(VectorAt(lua, -3)[0], 0.0f);
    SetGlobalFromTop("pushed");
    EXPECT_EQ(Eval("return tostring(pushed)"), "5.000000 0.000000 0.000000");
    // SetGlobalFromTop took the top value off the stack, so four of the five pushes are left to
    // remove.
    lua->Pop(4);
}
