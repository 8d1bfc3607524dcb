// The script class Angle (type id 11): pitch, yaw and roll in degrees,
// carried in the value's own block like a Vector. Arithmetic is single
// precision. Methods are registered with LUA_METHOD(Angle, ...) next to their
// implementations.
#include "lualibs/Angle.h"

#include <cmath>

#include "lua/LuaClass.h"
#include "lualibs/ValueUserdata.h"
#include "lualibs/Vector.h"
#include "mathlib/VectorMath.h"
#include "tier0/random.h"

CLuaClass& LuaAngleClass()
{
    // Classes are built in a fixed order; Vector is built just before this one.
    LuaVectorClass();
    // Built the first time control gets here, after the Vector call above; later calls return the
    // same object.
    static CLuaClass s_Class("Angle", LuaType_Angle);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_AngleClass = LuaAngleClass();

float* GetAngleArg(ILuaRuntime* lua, int position)
{
    return CheckValueUserdata(lua, position, LuaType_Angle, "Angle");
}

float* AngleAt(ILuaRuntime* lua, int position)
{
    return ValueUserdataAt(lua, position, LuaType_Angle);
}

void PushAngle(ILuaRuntime* lua, const float* a)
{
    PushValueUserdata(lua, LuaType_Angle, a);
}

void PushZeroAngle(ILuaRuntime* lua)
{
    PushValueUserdata(lua, LuaType_Angle, nullptr);
}

namespace
{
// Fixes the component order for the whole library: index 0 is pitch, 1 is yaw, 2 is roll. Store
// must keep the same order.
Angles3f Load(const float* a)
{
    return {a[0], a[1], a[2]};
}

// Writes into the block passed in, so given a pointer from GetAngleArg it changes the script's own
// value.
void Store(float* target, const Angles3f& a)
{
    target[0] = a.pitch;
    target[1] = a.yaw;
    target[2] = a.roll;
}

void PushAngles3f(ILuaRuntime* lua, const Angles3f& a)
{
    const float values[3] = {a.pitch, a.yaw, a.roll};
    PushAngle(lua, values);
}

void PushVector3f(ILuaRuntime* lua, const Vector3f& v)
{
    const float values[3] = {v.x, v.y, v.z};
    PushVector(lua, values);
}

float Narrow(double value)
{
    return static_cast<float>(value);
}

// ---- globals ------------------------------------------------------------------

int GlobalAngle(ILuaRuntime* lua)
{
    return ConstructValueUserdata(lua, LuaType_Angle);
}

int GlobalLerpAngle(ILuaRuntime* lua)
{
    float t = Narrow(lua->CheckNumber(1));
    const float* a = GetAngleArg(lua, 2);
    const float* b = GetAngleArg(lua, 3);
    // Equal angles are copied as they are. Going through a quaternion could return different
    // numbers for the same orientation, since yaw 370 and yaw 10 are one rotation.
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
    {
        PushAngle(lua, a);
        return 1;
    }
    // Blends orientations, not the three numbers one by one. The fraction t is passed on without
    // being clamped here.
    Quaternion4f from = AnglesToQuaternion(Load(a));
    Quaternion4f to = AnglesToQuaternion(Load(b));
    PushAngles3f(lua, QuaternionToAngles(QuaternionBlend(from, to, t)));
    return 1;
}

// ---- metamethods ------------------------------------------------------------------

const char* const kAngleKeyLetters[3] = {"pPxX", "yY", "rRzZ"};

int AngleIndex(ILuaRuntime* lua)
{
    // Members of the metatable come first, so a method name is never taken for a component key.
    if (lua->LookupInMetatable(1, 2))
        return 1;
    const float* a = GetAngleArg(lua, 1);
    int component = ValueComponentForKey(lua, kAngleKeyLetters);
    // A key that names no component returns no value, which a script reads as nil.
    if (component < 0)
        return 0;
    lua->PushNumber(a[component]);
    return 1;
}

int AngleNewIndex(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    int component = ValueComponentForKey(lua, kAngleKeyLetters);
    // Checked before the component is tested, so a value that is not a number raises even for an
    // unknown key; a number for an unknown key is ignored.
    float value = Narrow(lua->CheckNumber(3));
    if (component >= 0)
        a[component] = value;
    return 0;
}

int AngleToString(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    char text[64];
    // Angle(1.5, -90, 0) reads "1.500 -90.000 0.000".
    FormatThreeFloats(text, sizeof text, "%.3f %.3f %.3f", a);
    lua->PushString(text);
    return 1;
}

int AngleEquals(ILuaRuntime* lua)
{
    // AngleAt does not raise, so an operand that is not an Angle gives false. The null tests must
    // stay ahead of the component reads.
    const float* a = AngleAt(lua, 1);
    const float* b = AngleAt(lua, 2);
    lua->PushBoolean(a && b && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
    return 1;
}

// Adds the components without wrapping: yaw 350 plus yaw 20 gives 370. The operands stay unchanged
// and the sum is a new value.
int AngleAddition(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    const float values[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    PushAngle(lua, values);
    return 1;
}

int AngleSubtraction(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    const float values[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    PushAngle(lua, values);
    return 1;
}

int AngleUnaryMinus(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    const float values[3] = {-a[0], -a[1], -a[2]};
    PushAngle(lua, values);
    return 1;
}

// The number and the angle of a product or quotient, in either order.
const float* NumberAndAngle(ILuaRuntime* lua, float* number)
{
    // Looks at the type first, so that 2 * angle and angle * 2 both reach the same code.
    if (lua->TypeAt(1) == LuaType_Number)
    {
        *number = Narrow(lua->ToNumber(1));
        return GetAngleArg(lua, 2);
    }
    // Two Angles also come this way, and the number check on position 2 then raises.
    const float* a = GetAngleArg(lua, 1);
    *number = Narrow(lua->CheckNumber(2));
    return a;
}

// Shared by product and quotient; pushes a new Angle and leaves the operand as it was.
void PushScaled(ILuaRuntime* lua, const float* a, float scale)
{
    const float values[3] = {a[0] * scale, a[1] * scale, a[2] * scale};
    PushAngle(lua, values);
}

int AngleMultiplication(ILuaRuntime* lua)
{
    float number = 0.0f;
    const float* a = NumberAndAngle(lua, &number);
    PushScaled(lua, a, number);
    return 1;
}

// A number divided by an angle gives the angle divided by the number.
int AngleDivision(ILuaRuntime* lua)
{
    float number = 0.0f;
    const float* a = NumberAndAngle(lua, &number);
    // Divides once and multiplies three times: Angle(10, 20, 30) / 2 scales by 0.5 to 5, 10, 15.
    // Dividing by 0 raises no error; the scale becomes infinite, so nonzero components turn
    // infinite and zero ones NaN.
    PushScaled(lua, a, 1.0f / number);
    return 1;
}

// ---- in place ------------------------------------------------------------------

int AngleAdd(ILuaRuntime* lua)
{
    // Changes the value itself, so every script variable holding this Angle sees the new numbers,
    // and nothing is returned to chain on. Adding an Angle to itself doubles it, as each component
    // is read before it is written.
    float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
    return 0;
}

int AngleSub(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    a[0] -= b[0];
    a[1] -= b[1];
    a[2] -= b[2];
    return 0;
}

int AngleMul(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    // Read before the first write, so a bad argument leaves the angle untouched.
    float scale = Narrow(lua->CheckNumber(2));
    a[0] *= scale;
    a[1] *= scale;
    a[2] *= scale;
    return 0;
}

int AngleDiv(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    // Uses the reciprocal just as AngleDivision does, so both forms round alike and treat 0 alike.
    float scale = 1.0f / Narrow(lua->CheckNumber(2));
    a[0] *= scale;
    a[1] *= scale;
    a[2] *= scale;
    return 0;
}

int AngleIsEqualTol(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    float tolerance = Narrow(lua->CheckNumber(3));
    bool equal = true;
    for (int i = 0; i < 3; ++i)
        equal = equal && std::fabs(a[i] - b[i]) <= tolerance;
    lua->PushBoolean(equal);
    return 1;
}

// ---- directions ---------------------------------------------------------------------

int AngleForward(ILuaRuntime* lua)
{
    Vector3f forward;
    // Null is passed for the two directions that are not wanted; AngleRight and AngleUp do the
    // same with their own slot.
    AnglesToDirectionVectors(Load(GetAngleArg(lua, 1)), &forward, nullptr, nullptr);
    PushVector3f(lua, forward);
    return 1;
}

int AngleRight(ILuaRuntime* lua)
{
    Vector3f right;
    AnglesToDirectionVectors(Load(GetAngleArg(lua, 1)), nullptr, &right, nullptr);
    PushVector3f(lua, right);
    return 1;
}

int AngleUp(ILuaRuntime* lua)
{
    Vector3f up;
    AnglesToDirectionVectors(Load(GetAngleArg(lua, 1)), nullptr, nullptr, &up);
    PushVector3f(lua, up);
    return 1;
}

// The axis is taken into the angle's own frame and turned into a quaternion
// as it is (a longer axis is not shortened first).
int AngleRotateAroundAxis(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    const float* axisValues = GetVectorArg(lua, 2);
    float degrees = Narrow(lua->CheckNumber(3));
    Matrix3x4 matrix = AnglesToMatrix3x4(Load(a));
    // The axis arrives in the outer frame. It is brought into the angle's frame because the turn
    // is multiplied on the right of the matrix below, where it acts in that frame; together this
    // equals turning about the original axis.
    Vector3f localAxis = VectorInverseRotateByMatrix(Vector3f{axisValues[0], axisValues[1], axisValues[2]}, matrix);
    Quaternion4f turn = AxisAngleToQuaternion(localAxis, degrees);
    // The origin is zero, so the matrix holds a pure rotation.
    Matrix3x4 rotation = QuaternionToMatrix3x4WithOrigin(turn, Vector3f{0.0f, 0.0f, 0.0f});
    // All three components are derived anew from the combined matrix, so even a turn of 0 degrees
    // may store different numbers for the same orientation.
    Store(a, MatrixToAngles(ConcatMatrix3x4(matrix, rotation)));
    return 0;
}

// ---- components ---------------------------------------------------------------------

int AngleNormalize(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    // Each component is wrapped on its own; a change in one is not carried over into the others.
    for (int i = 0; i < 3; ++i)
        a[i] = NormalizeAngleDegrees(a[i]);
    return 0;
}

// Copies the numbers, so later changes to the source do not reach this angle.
int AngleSet(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    const float* b = GetAngleArg(lua, 2);
    a[0] = b[0];
    a[1] = b[1];
    a[2] = b[2];
    return 0;
}

int AngleZero(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    a[0] = a[1] = a[2] = 0.0f;
    return 0;
}

int AngleIsZero(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    // An exact test: negative zero passes, but 360 does not, although it is the same direction as
    // 0.
    lua->PushBoolean(a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f);
    return 1;
}

int AngleUnpack(ILuaRuntime* lua)
{
    const float* a = GetAngleArg(lua, 1);
    // The push order is the order in which the script receives the three results.
    lua->PushNumber(a[0]);
    lua->PushNumber(a[1]);
    lua->PushNumber(a[2]);
    return 3;
}

int AngleRandom(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    float low = Narrow(lua->OptNumber(2, -360.0));
    float high = Narrow(lua->OptNumber(3, 360.0));
    // One pair of bounds serves all three components, each with its own draw.
    for (int i = 0; i < 3; ++i)
        a[i] = RandomFloat(low, high);
    return 0;
}

int AngleSetUnpacked(ILuaRuntime* lua)
{
    float* a = GetAngleArg(lua, 1);
    // All three numbers are checked before the first write, so an error in a later argument cannot
    // leave the angle half changed.
    float pitch = Narrow(lua->CheckNumber(2));
    float yaw = Narrow(lua->CheckNumber(3));
    float roll = Narrow(lua->CheckNumber(4));
    a[0] = pitch;
    a[1] = yaw;
    a[2] = roll;
    return 0;
}

int AngleToTable(ILuaRuntime* lua)
{
    PushComponentTable(lua, GetAngleArg(lua, 1));
    return 1;
}
}

LUA_GLOBAL_FUNCTION(Angle, GlobalAngle);
LUA_GLOBAL_FUNCTION(LerpAngle, GlobalLerpAngle);

// As this is a function, a call such as a:Forward() also passes through AngleIndex, which finds
// the method in the metatable.
LUA_METHOD(Angle, __index, AngleIndex);
LUA_METHOD(Angle, __newindex, AngleNewIndex);
LUA_METHOD(Angle, __tostring, AngleToString);
// Lua consults __eq only when both operands have the same basic type, so comparing an Angle with a
// number is false without reaching AngleEquals.
LUA_METHOD(Angle, __eq, AngleEquals);
LUA_METHOD(Angle, __add, AngleAddition);
LUA_METHOD(Angle, __sub, AngleSubtraction);
LUA_METHOD(Angle, __unm, AngleUnaryMinus);
LUA_METHOD(Angle, __mul, AngleMultiplication);
LUA_METHOD(Angle, __div, AngleDivision);
LUA_METHOD(Angle, Add, AngleAdd);
LUA_METHOD(Angle, Sub, AngleSub);
LUA_METHOD(Angle, Mul, AngleMul);
LUA_METHOD(Angle, Div, AngleDiv);
LUA_METHOD(Angle, IsEqualTol, AngleIsEqualTol);
LUA_METHOD(Angle, Forward, AngleForward);
LUA_METHOD(Angle, Right, AngleRight);
LUA_METHOD(Angle, Up, AngleUp);
LUA_METHOD(Angle, RotateAroundAxis, AngleRotateAroundAxis);
LUA_METHOD(Angle, Normalize, AngleNormalize);
LUA_METHOD(Angle, Set, AngleSet);
LUA_METHOD(Angle, Zero, AngleZero);
LUA_METHOD(Angle, IsZero, AngleIsZero);
LUA_METHOD(Angle, Unpack, AngleUnpack);
LUA_METHOD(Angle, Random, AngleRandom);
LUA_METHOD(Angle, SetUnpacked, AngleSetUnpacked);
LUA_METHOD(Angle, ToTable, AngleToTable);
