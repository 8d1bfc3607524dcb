// Vector, angle, matrix and quaternion maths of the engine's math library,
// in single precision. Angles are in degrees (pitch, yaw, roll); a matrix
// holds a rotation in its first three columns (forward, left, up) and a
// translation in the fourth.
#pragma once

struct Vector3f
{
    float x, y, z;
};

struct Angles3f
{
    float pitch, yaw, roll;
};

struct Quaternion4f
{
    float x, y, z, w;
};

struct Matrix3x4
{
    float m[3][4];
};

// Radians per degree, half of it, and degrees per radian, as the engine uses them.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kHalfRadiansPerDegree = 0.008726646f;
constexpr float kDegreesPerRadian = 57.295776f;

// Each component times 1 / (1e-10 + length); a zero vector stays zero.
// Returns the length before normalising.
float VectorNormalizeInPlace(Vector3f& v);

// Angles of a direction (roll 0); yaw and pitch are wrapped into [0, 360).
Angles3f DirectionToAngles(const Vector3f& forward);
// Angles of a direction with an up vector (not wrapped).
Angles3f DirectionUpToAngles(const Vector3f& forward, const Vector3f& up);

// The rotation of the angles, zero translation.
Matrix3x4 AnglesToMatrix3x4(const Angles3f& angles);
// The input times the 3 x 3 rotation (rows), and times its transpose (columns).
Vector3f VectorRotateByMatrix(const Vector3f& v, const Matrix3x4& matrix);
Vector3f VectorInverseRotateByMatrix(const Vector3f& v, const Matrix3x4& matrix);

// Forward, right and up directions of the angles.
void AnglesToDirectionVectors(const Angles3f& angles, Vector3f* forward, Vector3f* right, Vector3f* up);

// The angle into [-180, 180] (both ends kept): the remainder of a division by
// 360 with the sign of the angle, then moved by 360 once when outside.
float NormalizeAngleDegrees(float angle);

// q = (axis * sin(half), cos(half)); the axis keeps its length.
Quaternion4f AxisAngleToQuaternion(const Vector3f& axis, float degrees);
// The rotation matrix of q with the given translation. The form used is
// 1 - 2(y² + z²), 2(xy - wz), 2(xz + wy) / 2(xy + wz), 1 - 2(x² + z²),
// 2(yz - wx) / 2(xz - wy), 2(yz + wx), 1 - 2(x² + y²), with no scaling by
// the quaternion's length: a quaternion that is not of unit length gives a
// matrix that is not a pure rotation.
Matrix3x4 QuaternionToMatrix3x4WithOrigin(const Quaternion4f& q, const Vector3f& origin);
// a · b (rotation a times rotation b; translation a applied to b's plus a's).
Matrix3x4 ConcatMatrix3x4(const Matrix3x4& a, const Matrix3x4& b);
// Angles of a rotation matrix (not wrapped).
Angles3f MatrixToAngles(const Matrix3x4& matrix);

Quaternion4f AnglesToQuaternion(const Angles3f& angles);
// Normalised linear blend of p and q (q negated first when that brings it
// closer to p); t is not clamped.
Quaternion4f QuaternionBlend(const Quaternion4f& p, const Quaternion4f& q, float t);
Angles3f QuaternionToAngles(const Quaternion4f& q);
