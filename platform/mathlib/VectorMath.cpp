/*
 * Converts rotations between pitch/yaw/roll angles in degrees, direction vectors, 3x4 matrices and
 * quaternions, and applies or chains the matrices. The conversions agree on one layout: the first
 * three matrix columns hold the rotated forward, left and up axes, the fourth a translation, with
 * z up and positive pitch tilting forward downwards. Angles reach a matrix directly or through a
 * quaternion, while a quaternion returns to angles by way of a matrix. The functions share no
 * state, so no order of calls is needed.
 */
#include "mathlib/VectorMath.h"

#include <cmath>

namespace
{
float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SinCos(float radians, float* s, float* c)
{
    *s = std::sin(radians);
    *c = std::cos(radians);
}
}

// Returns the length from before the scaling. The tiny term in the divisor keeps a zero vector at
// zero, with 0 returned, instead of dividing by zero.
float VectorNormalizeInPlace(Vector3f& v)
{
    float length = std::sqrt(Dot(v, v));
    float scale = 1.0f / (1e-10f + length);
    v.x *= scale;
    v.y *= scale;
    v.z *= scale;
    return length;
}

// Roll stays 0, since a direction alone cannot fix it. Negative results are raised by 360: (1, 0,
// 1) gives an atan2 pitch of -45, returned as 315, and yaw 0.
Angles3f DirectionToAngles(const Vector3f& forward)
{
    Angles3f angles{0.0f, 0.0f, 0.0f};
    if (forward.x == 0.0f && forward.y == 0.0f)
    {
        // With no horizontal part atan2 has no yaw to find. Straight up is -90 written as 270; a
        // zero vector also lands here and gets 90.
        angles.pitch = forward.z > 0.0f ? 270.0f : 90.0f;
        return angles;
    }
    // Degrees are taken in double and narrowed.
    constexpr double kDegrees = 57.29577951308232;
    float yaw = static_cast<float>(std::atan2(static_cast<double>(forward.y), static_cast<double>(forward.x)) * kDegrees);
    if (yaw < 0.0f)
        yaw += 360.0f;
    float planar = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    float pitch = static_cast<float>(std::atan2(static_cast<double>(-forward.z), static_cast<double>(planar)) * kDegrees);
    if (pitch < 0.0f)
        pitch += 360.0f;
    angles.pitch = pitch;
    angles.yaw = yaw;
    return angles;
}

// The up vector supplies the roll that a lone direction lacks. Unlike DirectionToAngles, the
// results are not raised by 360 and stay within -180..180. The roll arithmetic expects a forward
// of unit length.
Angles3f DirectionUpToAngles(const Vector3f& forward, const Vector3f& up)
{
    Vector3f left = Cross(up, forward);
    // The small term under the root keeps the divisor above zero when up is parallel to forward
    // and the cross product vanishes.
    float scale = 1.0f / std::sqrt(Dot(left, left) + 1e-10f);
    left.x *= scale;
    left.y *= scale;
    left.z *= scale;

    Angles3f angles{0.0f, 0.0f, 0.0f};
    float planar = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    angles.pitch = std::atan2(-forward.z, planar) * kDegreesPerRadian;
    if (planar > 0.001f)
    {
        angles.yaw = std::atan2(forward.y, forward.x) * kDegreesPerRadian;
        // This is the z part of forward x left, the true up axis. It equals cos(roll) * cos(pitch)
        // and left.z equals sin(roll) * cos(pitch), so atan2 cancels the pitch.
        float upZ = forward.x * left.y - forward.y * left.x;
        angles.roll = std::atan2(left.z, upZ) * kDegreesPerRadian;
    }
    else
    {
        // Looking straight up or down, yaw and roll turn about the same axis. The whole turn is
        // put into yaw, read from the left axis, and roll stays 0.
        angles.yaw = std::atan2(-left.x, left.y) * kDegreesPerRadian;
    }
    return angles;
}

// The product turns by roll about x first, then pitch about y, then yaw about z. The translation
// column stays zero. A yaw of 90 alone gives the forward column (0, 1, 0).
Matrix3x4 AnglesToMatrix3x4(const Angles3f& angles)
{
    float sp, cp, sy, cy, sr, cr;
    SinCos(angles.pitch * kRadiansPerDegree, &sp, &cp);
    SinCos(angles.yaw * kRadiansPerDegree, &sy, &cy);
    SinCos(angles.roll * kRadiansPerDegree, &sr, &cr);

    Matrix3x4 matrix{};
    // Forward column.
    matrix.m[0][0] = cp * cy;
    matrix.m[1][0] = cp * sy;
    matrix.m[2][0] = -sp;
    // Left column.
    float crcy = cr * cy, crsy = cr * sy, srcy = sr * cy, srsy = sr * sy;
    matrix.m[0][1] = sp * srcy - crsy;
    matrix.m[1][1] = sp * srsy + crcy;
    matrix.m[2][1] = sr * cp;
    // Up column.
    matrix.m[0][2] = sp * crcy + srsy;
    matrix.m[1][2] = sp * crsy - srcy;
    matrix.m[2][2] = cr * cp;
    return matrix;
}

// The translation column is ignored, so this suits directions; a position would still need the
// origin added.
Vector3f VectorRotateByMatrix(const Vector3f& v, const Matrix3x4& matrix)
{
    const auto& m = matrix.m;
    return {v.x * m[0][0] + v.y * m[0][1] + v.z * m[0][2],
            v.x * m[1][0] + v.y * m[1][1] + v.z * m[1][2],
            v.x * m[2][0] + v.y * m[2][1] + v.z * m[2][2]};
}

// Multiplies by the transpose, which is the inverse only while the three axes are perpendicular
// and of unit length.
Vector3f VectorInverseRotateByMatrix(const Vector3f& v, const Matrix3x4& matrix)
{
    const auto& m = matrix.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// The same axes as the columns of AnglesToMatrix3x4, except that right is the negated left column.
// Null outputs are skipped. Zero angles give forward (1, 0, 0), right (0, -1, 0) and up (0, 0, 1).
void AnglesToDirectionVectors(const Angles3f& angles, Vector3f* forward, Vector3f* right, Vector3f* up)
{
    float sp, cp, sy, cy, sr, cr;
    SinCos(angles.pitch * kRadiansPerDegree, &sp, &cp);
    SinCos(angles.yaw * kRadiansPerDegree, &sy, &cy);
    SinCos(angles.roll * kRadiansPerDegree, &sr, &cr);
    if (forward)
        *forward = {cp * cy, cp * sy, -sp};
    if (right)
        *right = {-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp};
    if (up)
        *up = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
}

// fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
// enough: 270 becomes -90 and -190 becomes 170. Both 180 and -180 are returned as they are.
float NormalizeAngleDegrees(float angle)
{
    float r = std::fmod(angle, 360.0f);
    if (r > 180.0f)
        r -= 360.0f;
    if (r < -180.0f)
        r += 360.0f;
    return r;
}

// The axis is used unscaled, so it must have unit length for the result to be a unit quaternion.
Quaternion4f AxisAngleToQuaternion(const Vector3f& axis, float degrees)
{
    float s, c;
    SinCos(degrees * kHalfRadiansPerDegree, &s, &c);
    return {axis.x * s, axis.y * s, axis.z * s, c};
}

// Expects a unit quaternion; another length would stretch or skew the axes.
Matrix3x4 QuaternionToMatrix3x4WithOrigin(const Quaternion4f& q, const Vector3f& origin)
{
    Matrix3x4 matrix{};
    auto& m = matrix.m;
    m[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
    m[1][0] = 2.0f * q.x * q.y + 2.0f * q.w * q.z;
    m[2][0] = 2.0f * q.x * q.z - 2.0f * q.w * q.y;

    m[0][1] = 2.0f * q.x * q.y - 2.0f * q.w * q.z;
    m[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
    m[2][1] = 2.0f * q.y * q.z + 2.0f * q.w * q.x;

    m[0][2] = 2.0f * q.x * q.z + 2.0f * q.w * q.y;
    m[1][2] = 2.0f * q.y * q.z - 2.0f * q.w * q.x;
    m[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;

    m[0][3] = origin.x;
    m[1][3] = origin.y;
    m[2][3] = origin.z;
    return matrix;
}

// The result applies b first and then a, so swapping the arguments changes the transform.
Matrix3x4 ConcatMatrix3x4(const Matrix3x4& a, const Matrix3x4& b)
{
    Matrix3x4 out{};
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            out.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] + a.m[row][2] * b.m[2][col];
        // b's translation is turned by a before a's own translation is added.
        out.m[row][3] = a.m[row][0] * b.m[0][3] + a.m[row][1] * b.m[1][3] + a.m[row][2] * b.m[2][3] + a.m[row][3];
    }
    return out;
}

// Reverses AnglesToMatrix3x4. Below a horizontal forward length of 0.001 yaw and roll cannot be
// told apart, so yaw takes the whole turn and roll stays 0.
Angles3f MatrixToAngles(const Matrix3x4& matrix)
{
    const auto& m = matrix.m;
    Angles3f angles{0.0f, 0.0f, 0.0f};
    float planar = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    angles.pitch = std::atan2(-m[2][0], planar) * kDegreesPerRadian;
    if (planar > 0.001f)
    {
        angles.yaw = std::atan2(m[1][0], m[0][0]) * kDegreesPerRadian;
        angles.roll = std::atan2(m[2][1], m[2][2]) * kDegreesPerRadian;
    }
    else
    {
        angles.yaw = std::atan2(-m[0][1], m[1][1]) * kDegreesPerRadian;
    }
    return angles;
}

// Combines the half-angle turns in the same roll, pitch, yaw order as AnglesToMatrix3x4. A yaw of
// 90 alone gives about (0, 0, 0.707, 0.707).
Quaternion4f AnglesToQuaternion(const Angles3f& angles)
{
    float sp, cp, sy, cy, sr, cr;
    SinCos(angles.pitch * kHalfRadiansPerDegree, &sp, &cp);
    SinCos(angles.yaw * kHalfRadiansPerDegree, &sy, &cy);
    SinCos(angles.roll * kHalfRadiansPerDegree, &sr, &cr);
    float srcp = sr * cp, crsp = cr * sp;
    float crcp = cr * cp, srsp = sr * sp;
    return {srcp * cy - crsp * sy, crsp * cy + srcp * sy, crcp * sy - srsp * cy, crcp * cy + srsp * sy};
}

// A normalised linear blend: t = 0 gives p's rotation and t = 1 gives q's, but the turning speed
// between them is not constant.
Quaternion4f QuaternionBlend(const Quaternion4f& p, const Quaternion4f& q, float t)
{
    float apart = 0.0f, together = 0.0f;
    const float pv[4] = {p.x, p.y, p.z, p.w};
    float qv[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i)
    {
        apart += (pv[i] - qv[i]) * (pv[i] - qv[i]);
        together += (pv[i] + qv[i]) * (pv[i] + qv[i]);
    }
    // q and -q are the same rotation, so the sign nearer to p is used to take the shorter way. For
    // p = (0, 0, 0, 1) and q = (0, 0, 0, -1), apart is 4 and together is 0, so q is flipped.
    if (apart > together)
    {
        for (float& component : qv)
            component = -component;
    }
    float sclp = 1.0f - t;
    float out[4];
    float lengthSqr = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        out[i] = sclp * pv[i] + t * qv[i];
        lengthSqr += out[i] * out[i];
    }
    float length = std::sqrt(lengthSqr);
    if (length > 0.0f)
    {
        float scale = 1.0f / length;
        for (float& component : out)
            component *= scale;
    }
    return {out[0], out[1], out[2], out[3]};
}

Angles3f QuaternionToAngles(const Quaternion4f& q)
{
    return MatrixToAngles(QuaternionToMatrix3x4WithOrigin(q, Vector3f{0.0f, 0.0f, 0.0f}));
}
