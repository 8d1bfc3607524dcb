// The script class Vector (type id 10): three floats carried in the value's
// own block. All arithmetic is single precision; stores from script numbers
// narrow to float. Methods are registered with LUA_METHOD(Vector, ...) next
// to their implementations.
#include "lualibs/Vector.h"

#include <algorithm>
#include <cmath>

#include "lua/LuaClass.h"
#include "lualibs/Angle.h"
#include "lualibs/ValueUserdata.h"
#include "mathlib/VectorMath.h"
#include "tier0/random.h"

// Gives scripts a three-float value with operators, in-place changes, measurements, direction
// conversions and tests. A typical handler reads its operands with GetVectorArg, which raises on a
// wrong type, then either pushes a fresh value through PushVector or writes through the returned
// pointer into the caller's own block. The return value is the number of results left on the
// stack, so handlers that only change a vector in place return 0. The class object is a
// function-local static, built on the first call and after the panel class; the static reference
// below makes that happen at load.
CLuaClass& LuaVectorClass()
{
    // Classes are built in a fixed order; Panel is built just before this one.
    LuaPanelClass();
    static CLuaClass s_Class("Vector", LuaType_Vector);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_VectorClass = LuaVectorClass();

// The position may be negative to count from the stack top; VectorGetNormal passes -1 to reach the
// value it has just pushed.
float* GetVectorArg(ILuaRuntime* lua, int position)
{
    return CheckValueUserdata(lua, position, LuaType_Vector, "Vector");
}

float* VectorAt(ILuaRuntime* lua, int position)
{
    return ValueUserdataAt(lua, position, LuaType_Vector);
}

void PushVector(ILuaRuntime* lua, const float* v)
{
    PushValueUserdata(lua, LuaType_Vector, v);
}

void PushZeroVector(ILuaRuntime* lua)
{
    // The null source stands for three zeros.
    PushValueUserdata(lua, LuaType_Vector, nullptr);
}

namespace
{
Vector3f Load(const float* v)
{
    return {v[0], v[1], v[2]};
}

void Store(float* target, const Vector3f& v)
{
    target[0] = v.x;
    target[1] = v.y;
    target[2] = v.z;
}

// Script numbers are doubles, so a stored 0.1 reads back as about 0.10000000149.
float Narrow(double value)
{
    return static_cast<float>(value);
}

// ---- globals ------------------------------------------------------------------

int GlobalVector(ILuaRuntime* lua)
{
    return ConstructValueUserdata(lua, LuaType_Vector);
}

// Sorts the two vectors against each other per component, in place: (1, 5, 3) and (4, 2, 3) become
// (1, 2, 3) and (4, 5, 3).
int GlobalOrderVectors(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    float* b = GetVectorArg(lua, 2);
    for (int i = 0; i < 3; ++i)
    {
        // Both results are taken before either store; writing a[i] first could lose the value that
        // b[i] has to receive.
        float low = std::min(a[i], b[i]);
        float high = std::max(a[i], b[i]);
        a[i] = low;
        b[i] = high;
    }
    return 0;
}

// The fraction comes first, then the start and the end. It is not clamped: between 10 and 20, a
// fraction of 0.25 gives 12.5 and a fraction of 2 gives 30.
int GlobalLerpVector(ILuaRuntime* lua)
{
    float t = Narrow(lua->CheckNumber(1));
    const float* a = GetVectorArg(lua, 2);
    const float* b = GetVectorArg(lua, 3);
    float values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = a[i] + (b[i] - a[i]) * t;
    PushVector(lua, values);
    return 1;
}

// ---- metamethods ------------------------------------------------------------------

const char* const kVectorKeyLetters[3] = {"xXr", "yYg", "zZb"};

int VectorIndex(ILuaRuntime* lua)
{
    // Class members win over components; the value found is left on the stack as the single
    // result.
    if (lua->LookupInMetatable(1, 2))
        return 1;
    const float* v = GetVectorArg(lua, 1);
    int component = ValueComponentForKey(lua, kVectorKeyLetters);
    // A key that is neither a member nor a component gives no result, which a script sees as nil.
    if (component < 0)
        return 0;
    lua->PushNumber(v[component]);
    return 1;
}

int VectorNewIndex(ILuaRuntime* lua)
{
    float* v = GetVectorArg(lua, 1);
    int component = ValueComponentForKey(lua, kVectorKeyLetters);
    // The value is checked before the component is tested, so a non-number raises even for an
    // unknown key, while a number for an unknown key is dropped without a word.
    float value = Narrow(lua->CheckNumber(3));
    if (component >= 0)
        v[component] = value;
    return 0;
}

int VectorToString(ILuaRuntime* lua)
{
    const float* v = GetVectorArg(lua, 1);
    char text[128];
    FormatThreeFloats(text, sizeof text, "%f %f %f", v);
    lua->PushString(text);
    return 1;
}

// Exact comparison: 0 equals -0, and a vector holding a NaN does not even equal itself. IsEqualTol
// is the variant with a tolerance.
int VectorEquals(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    lua->PushBoolean(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
    return 1;
}

// Both operands must be vectors. Lua also calls this when only one of them is, so adding a number
// raises the type error for that operand's position.
int VectorAddition(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    const float values[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    PushVector(lua, values);
    return 1;
}

int VectorSubtraction(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    const float values[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    PushVector(lua, values);
    return 1;
}

// Reads only the first argument, which lets the unary operator and GetNegated share it.
int VectorUnaryMinus(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float values[3] = {-a[0], -a[1], -a[2]};
    PushVector(lua, values);
    return 1;
}

// The products go into a local array first, so v may point into a value on the stack and is left
// unchanged.
void PushScaled(ILuaRuntime* lua, const float* v, float scale)
{
    const float values[3] = {v[0] * scale, v[1] * scale, v[2] * scale};
    PushVector(lua, values);
}

// Lua calls this when either operand is a Vector, so the number may stand on either side. Two
// vectors multiply per component, not as a dot product: (1, 2, 3) times (4, 5, 6) is (4, 10, 18).
int VectorMultiplication(ILuaRuntime* lua)
{
    if (lua->IsTypeAt(1, LuaType_Vector) && lua->IsTypeAt(2, LuaType_Vector))
    {
        const float* a = GetVectorArg(lua, 1);
        const float* b = GetVectorArg(lua, 2);
        const float values[3] = {a[0] * b[0], a[1] * b[1], a[2] * b[2]};
        PushVector(lua, values);
        return 1;
    }
    // This tests the actual type, so a numeric string on the left falls through and raises the
    // Vector type error for position 1.
    if (lua->TypeAt(1) == LuaType_Number)
    {
        PushScaled(lua, GetVectorArg(lua, 2), Narrow(lua->ToNumber(1)));
        return 1;
    }
    const float* v = GetVectorArg(lua, 1);
    PushScaled(lua, v, Narrow(lua->CheckNumber(2)));
    return 1;
}

// Division by a number is a multiplication by its float reciprocal; a number
// divided by a vector gives the vector divided by the number.
int VectorDivision(ILuaRuntime* lua)
{
    // Two vectors divide per component; a zero in the divisor gives an infinity or a NaN in that
    // component instead of a script error.
    if (lua->IsTypeAt(1, LuaType_Vector) && lua->IsTypeAt(2, LuaType_Vector))
    {
        const float* a = GetVectorArg(lua, 1);
        const float* b = GetVectorArg(lua, 2);
        const float values[3] = {a[0] / b[0], a[1] / b[1], a[2] / b[2]};
        PushVector(lua, values);
        return 1;
    }
    if (lua->TypeAt(1) == LuaType_Number)
    {
        // For example, 2 / (4, 6, 8) scales by 0.5 and gives (2, 3, 4).
        PushScaled(lua, GetVectorArg(lua, 2), 1.0f / Narrow(lua->ToNumber(1)));
        return 1;
    }
    const float* v = GetVectorArg(lua, 1);
    // The reciprocal is rounded before the products are, so the last bit can differ from a direct
    // division. A divisor of 0 makes the scale infinite, and a zero component then becomes NaN.
    PushScaled(lua, v, 1.0f / Narrow(lua->CheckNumber(2)));
    return 1;
}

// ---- in place ------------------------------------------------------------------

int VectorAdd(ILuaRuntime* lua)
{
    // The pointer leads into the script's own value, so every script variable that refers to this
    // vector sees the change.
    float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
    return 0;
}

int VectorSub(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    a[0] -= b[0];
    a[1] -= b[1];
    a[2] -= b[2];
    return 0;
}

// The type of the second argument picks the form. Anything but a Vector is treated as a number, so
// a wrong argument is reported by the number check.
int VectorMul(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    if (lua->IsTypeAt(2, LuaType_Vector))
    {
        const float* b = GetVectorArg(lua, 2);
        a[0] *= b[0];
        a[1] *= b[1];
        a[2] *= b[2];
        return 0;
    }
    float scale = Narrow(lua->CheckNumber(2));
    a[0] *= scale;
    a[1] *= scale;
    a[2] *= scale;
    return 0;
}

// Follows the same split as the division operator: component by component for a vector, one shared
// reciprocal for a number.
int VectorDiv(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    if (lua->IsTypeAt(2, LuaType_Vector))
    {
        const float* b = GetVectorArg(lua, 2);
        a[0] /= b[0];
        a[1] /= b[1];
        a[2] /= b[2];
        return 0;
    }
    // A divisor of 4 gives 0.25, which turns (8, 4, 2) into (2, 1, 0.5).
    float scale = 1.0f / Narrow(lua->CheckNumber(2));
    a[0] *= scale;
    a[1] *= scale;
    a[2] *= scale;
    return 0;
}

int VectorNormalize(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    // The math library works on its own struct, so the floats are copied out, normalized there and
    // written back.
    Vector3f v = Load(a);
    VectorNormalizeInPlace(v);
    Store(a, v);
    return 0;
}

int VectorGetNormal(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    // The copy is pushed first and then normalized inside its new block, so the original keeps its
    // length.
    PushVector(lua, a);
    float* copy = GetVectorArg(lua, -1);
    Vector3f v = Load(copy);
    VectorNormalizeInPlace(v);
    Store(copy, v);
    return 1;
}

// ---- products and distances ------------------------------------------------------

int VectorDot(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    // The sum is formed in float and widened only for the push; (1, 2, 3) and (4, 5, 6) give 32.
    lua->PushNumber(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    return 1;
}

// The operand order sets the sign: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1), and swapping the two
// gives (0, 0, -1).
int VectorCross(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    const float values[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    PushVector(lua, values);
    return 1;
}

// The axes argument counts leading components, so 2 leaves z out: (0, 0, 9) and (3, 4, 0) give 25
// with two axes and 106 with three.
float SquaredDistance(const float* a, const float* b, int axes)
{
    float sum = 0.0f;
    for (int i = 0; i < axes; ++i)
    {
        float d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

int VectorDistance(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    lua->PushNumber(std::sqrt(SquaredDistance(a, b, 3)));
    return 1;
}

int VectorDistance2D(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    lua->PushNumber(std::sqrt(SquaredDistance(a, b, 2)));
    return 1;
}

// Without the root, this has to be compared with a squared range, such as 10000 for 100 units.
int VectorDistance2DSqr(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    lua->PushNumber(SquaredDistance(a, b, 2));
    return 1;
}

int VectorDistToSqr(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    lua->PushNumber(SquaredDistance(a, b, 3));
    return 1;
}

// Takes the same axes count as SquaredDistance; callers add the root where they need a true
// length.
float SquaredLength(const float* a, int axes)
{
    float sum = 0.0f;
    for (int i = 0; i < axes; ++i)
        sum += a[i] * a[i];
    return sum;
}

int VectorLength(ILuaRuntime* lua)
{
    lua->PushNumber(std::sqrt(SquaredLength(GetVectorArg(lua, 1), 3)));
    return 1;
}

int VectorLengthSqr(ILuaRuntime* lua)
{
    lua->PushNumber(SquaredLength(GetVectorArg(lua, 1), 3));
    return 1;
}

int VectorLength2D(ILuaRuntime* lua)
{
    lua->PushNumber(std::sqrt(SquaredLength(GetVectorArg(lua, 1), 2)));
    return 1;
}

int VectorLength2DSqr(ILuaRuntime* lua)
{
    lua->PushNumber(SquaredLength(GetVectorArg(lua, 1), 2));
    return 1;
}

// ---- directions ---------------------------------------------------------------------

void PushAngles3f(ILuaRuntime* lua, const Angles3f& angles)
{
    // Pitch, yaw, roll is the order VectorRotate also reads an angle in; the two must agree.
    const float values[3] = {angles.pitch, angles.yaw, angles.roll};
    PushAngle(lua, values);
}

int VectorAngle(ILuaRuntime* lua)
{
    // Load makes a copy, so normalizing it does not touch the script's vector.
    Vector3f forward = Load(GetVectorArg(lua, 1));
    VectorNormalizeInPlace(forward);
    PushAngles3f(lua, DirectionToAngles(forward));
    return 1;
}

// A forward direction alone leaves the roll open; the second vector, the up direction, settles it.
// Both are normalized as copies.
int VectorAngleEx(ILuaRuntime* lua)
{
    Vector3f forward = Load(GetVectorArg(lua, 1));
    Vector3f up = Load(GetVectorArg(lua, 2));
    VectorNormalizeInPlace(forward);
    VectorNormalizeInPlace(up);
    PushAngles3f(lua, DirectionUpToAngles(forward, up));
    return 1;
}

int VectorRotate(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    const float* angle = GetAngleArg(lua, 2);
    Matrix3x4 matrix = AnglesToMatrix3x4(Angles3f{angle[0], angle[1], angle[2]});
    // Load copies all three components before Store writes, so the rotation works from the old
    // values throughout.
    Store(a, VectorRotateByMatrix(Load(a), matrix));
    return 0;
}

// ---- tests ------------------------------------------------------------------------

int VectorWithinAABox(ILuaRuntime* lua)
{
    const float* v = GetVectorArg(lua, 1);
    const float* c1 = GetVectorArg(lua, 2);
    const float* c2 = GetVectorArg(lua, 3);
    bool inside = true;
    // The corners may come in any order, as each axis takes its own minimum and maximum. The faces
    // count as inside: (5, 5, 10) lies within (10, 0, 0) and (0, 10, 10).
    for (int i = 0; i < 3 && inside; ++i)
        inside = std::min(c1[i], c2[i]) <= v[i] && v[i] <= std::max(c1[i], c2[i]);
    lua->PushBoolean(inside);
    return 1;
}

// Near zero is enough: each component must lie strictly between -0.01 and 0.01, so 0.009 passes
// and 0.01 does not.
int VectorIsZero(ILuaRuntime* lua)
{
    const float* v = GetVectorArg(lua, 1);
    bool zero = true;
    for (int i = 0; i < 3; ++i)
        zero = zero && v[i] > -0.01f && v[i] < 0.01f;
    lua->PushBoolean(zero);
    return 1;
}

// The tolerance applies to each axis and not to the distance, and it is inclusive: (0, 0, 0) and
// (1, 1, 1) are equal at tolerance 1. A negative tolerance matches nothing.
int VectorIsEqualTol(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    float tolerance = Narrow(lua->CheckNumber(3));
    bool equal = true;
    for (int i = 0; i < 3; ++i)
        equal = equal && std::fabs(a[i] - b[i]) <= tolerance;
    lua->PushBoolean(equal);
    return 1;
}

// ---- components ---------------------------------------------------------------------

int VectorZero(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    a[0] = a[1] = a[2] = 0.0f;
    return 0;
}

// Copies the floats, so later changes to the source do not show here, unlike a plain script
// assignment, which shares one value.
int VectorSet(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    const float* b = GetVectorArg(lua, 2);
    a[0] = b[0];
    a[1] = b[1];
    a[2] = b[2];
    return 0;
}

int VectorUnpack(ILuaRuntime* lua)
{
    const float* a = GetVectorArg(lua, 1);
    // Pushed in x, y, z order, which is the order the script receives the three results in.
    lua->PushNumber(a[0]);
    lua->PushNumber(a[1]);
    lua->PushNumber(a[2]);
    return 3;
}

int VectorSetUnpacked(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    // All three numbers are read before the first store, so a bad argument raises while the vector
    // is still unchanged.
    float x = Narrow(lua->CheckNumber(2));
    float y = Narrow(lua->CheckNumber(3));
    float z = Narrow(lua->CheckNumber(4));
    a[0] = x;
    a[1] = y;
    a[2] = z;
    return 0;
}

int VectorToTable(ILuaRuntime* lua)
{
    PushComponentTable(lua, GetVectorArg(lua, 1));
    return 1;
}

int VectorRandom(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    // Without arguments the range is -1 to 1; each component gets its own draw from the same
    // range.
    float low = Narrow(lua->OptNumber(2, -1.0));
    float high = Narrow(lua->OptNumber(3, 1.0));
    for (int i = 0; i < 3; ++i)
        a[i] = RandomFloat(low, high);
    return 0;
}

// The in-place counterpart of GetNegated. A zero component becomes -0, which still compares equal
// to 0.
int VectorNegate(ILuaRuntime* lua)
{
    float* a = GetVectorArg(lua, 1);
    a[0] = -a[0];
    a[1] = -a[1];
    a[2] = -a[2];
    return 0;
}

int VectorGetNegated(ILuaRuntime* lua)
{
    return VectorUnaryMinus(lua);
}
}

LUA_GLOBAL_FUNCTION(Vector, GlobalVector);
LUA_GLOBAL_FUNCTION(OrderVectors, GlobalOrderVectors);
LUA_GLOBAL_FUNCTION(LerpVector, GlobalLerpVector);

// The names with two leading underscores are Lua metamethods, called by operators and indexing;
// the others are called by name on a value.
LUA_METHOD(Vector, __index, VectorIndex);
LUA_METHOD(Vector, __newindex, VectorNewIndex);
LUA_METHOD(Vector, __tostring, VectorToString);
LUA_METHOD(Vector, __eq, VectorEquals);
LUA_METHOD(Vector, __add, VectorAddition);
LUA_METHOD(Vector, __sub, VectorSubtraction);
LUA_METHOD(Vector, __unm, VectorUnaryMinus);
LUA_METHOD(Vector, __mul, VectorMultiplication);
LUA_METHOD(Vector, __div, VectorDivision);
LUA_METHOD(Vector, Add, VectorAdd);
LUA_METHOD(Vector, Sub, VectorSub);
LUA_METHOD(Vector, Mul, VectorMul);
LUA_METHOD(Vector, Div, VectorDiv);
LUA_METHOD(Vector, Normalize, VectorNormalize);
LUA_METHOD(Vector, GetNormal, VectorGetNormal);
// An alias refers to the script name of its target, not to the C++ function.
LUA_METHOD_ALIAS(Vector, GetNormalized, GetNormal);
LUA_METHOD(Vector, Dot, VectorDot);
LUA_METHOD_ALIAS(Vector, DotProduct, Dot);
LUA_METHOD(Vector, Cross, VectorCross);
LUA_METHOD(Vector, Distance, VectorDistance);
LUA_METHOD(Vector, Distance2D, VectorDistance2D);
LUA_METHOD(Vector, Distance2DSqr, VectorDistance2DSqr);
LUA_METHOD(Vector, DistToSqr, VectorDistToSqr);
LUA_METHOD(Vector, Length, VectorLength);
LUA_METHOD(Vector, LengthSqr, VectorLengthSqr);
LUA_METHOD(Vector, Length2D, VectorLength2D);
LUA_METHOD(Vector, Length2DSqr, VectorLength2DSqr);
LUA_METHOD(Vector, Angle, VectorAngle);
LUA_METHOD(Vector, AngleEx, VectorAngleEx);
LUA_METHOD(Vector, Rotate, VectorRotate);
LUA_METHOD(Vector, WithinAABox, VectorWithinAABox);
LUA_METHOD(Vector, IsZero, VectorIsZero);
LUA_METHOD(Vector, IsEqualTol, VectorIsEqualTol);
LUA_METHOD(Vector, Zero, VectorZero);
LUA_METHOD(Vector, Set, VectorSet);
LUA_METHOD(Vector, Unpack, VectorUnpack);
LUA_METHOD(Vector, SetUnpacked, VectorSetUnpacked);
LUA_METHOD(Vector, ToTable, VectorToTable);
LUA_METHOD(Vector, Random, VectorRandom);
LUA_METHOD(Vector, Negate, VectorNegate);
LUA_METHOD(Vector, GetNegated, VectorGetNegated);
