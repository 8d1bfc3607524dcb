// The maths is checked against double-precision references written out here
// from the rotation's definition, so a wrong sign, a swapped row and column or
// a lost term shows up as a difference far above float rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "mathlib/VectorMath.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
// An absolute bound suits rotation entries, whose size is at most 1. Float spacing there is about
// 1e-7, so 2e-5 leaves room for a chain of sines and products but not for a wrong term.
constexpr double kFloatTolerance = 2e-5;

// Holds the rotation only. A check that also cares about the translation column has to look at
// column 3 itself.
struct Reference3x3
{
    double m[3][3];
};

// Rotation of pitch about y, yaw about z, roll about x: R = Rz(yaw) Ry(pitch) Rx(roll),
// with pitch positive downwards (the engine's convention).
Reference3x3 ReferenceRotation(double pitch, double yaw, double roll)
{
    double p = pitch * kPi / 180, y = yaw * kPi / 180, r = roll * kPi / 180;
    double rz[3][3] = {{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}};
    // A positive pitch lowers the forward axis: at pitch 30 the bottom left entry is -sin 30 =
    // -0.5, so forward has z = -0.5.
    double ry[3][3] = {{std::cos(p), 0, std::sin(p)}, {0, 1, 0}, {-std::sin(p), 0, std::cos(p)}};
    double rx[3][3] = {{1, 0, 0}, {0, std::cos(r), -std::sin(r)}, {0, std::sin(r), std::cos(r)}};
    // Both products are summed with +=, so zy and out must start at zero.
    double zy[3][3] = {};
    Reference3x3 out{};
    // Yaw times pitch comes first and roll is multiplied on the right. Applied to a column vector,
    // roll therefore acts first and yaw last; another order gives another rotation as soon as two
    // angles are nonzero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                zy[i][j] += rz[i][k] * ry[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out.m[i][j] += zy[i][k] * rx[k][j];
    return out;
}

void ExpectRotationNear(const Matrix3x4& actual, const Reference3x3& expected, const char* what)
{
    // Column 3 is not compared, so a matrix with an origin passes as long as its rotation is
    // right. EXPECT rather than ASSERT reports every wrong entry, which shows whether a row, a
    // column or one sign is off.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], kFloatTolerance) << what << " [" << i << "][" << j << "]";
}

// Same direction of angles, compared through their rotations (angles
// themselves have several spellings).
void ExpectSameRotation(const Angles3f& actual, const Angles3f& expected, const char* what)
{
    // Yaw 359 and yaw -1 pass as equal here. The actual angles go through AnglesToMatrix3x4
    // itself, so this check leans on that function being tested against the reference on its own.
    ExpectRotationNear(AnglesToMatrix3x4(actual), ReferenceRotation(expected.pitch, expected.yaw, expected.roll), what);
}

// Each row is pitch, yaw, roll in degrees. The first four turn about one axis at most, which
// points to the faulty axis; the rest mix all three. Pitch stays short of 90 either way, because
// there yaw and roll can no longer be told apart.
const Angles3f kAngleCases[] = {
    {0, 0, 0}, {0, 90, 0}, {30, 0, 0}, {0, 0, 45}, {10, 20, 30}, {-45, 135, -60}, {80, -170, 170}, {15, 359, 1},
};
}

TEST(VectorMath, AnglesToMatrixMatchesTheComposedRotations)
{
    for (const Angles3f& a : kAngleCases)
    {
        Matrix3x4 m = AnglesToMatrix3x4(a);
        ExpectRotationNear(m, ReferenceRotation(a.pitch, a.yaw, a.roll), "matrix");
        EXPECT_EQ(m.m[0][3], 0.0f);
        EXPECT_EQ(m.m[1][3], 0.0f);
        EXPECT_EQ(m.m[2][3], 0.0f);

        // Forward, right and up are the matrix's columns (right is minus left).
        Vector3f forward, right, up;
        AnglesToDirectionVectors(a, &forward, &right, &up);
        Reference3x3 r = ReferenceRotation(a.pitch, a.yaw, a.roll);
        const Vector3f* columns[3] = {&forward, &right, &up};
        // The second matrix column points left. With all angles 0 it is (0, 1, 0), while right
        // must be (0, -1, 0).
        const double signs[3] = {1, -1, 1};
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(columns[c]->x, signs[c] * r.m[0][c], kFloatTolerance) << c;
            EXPECT_NEAR(columns[c]->y, signs[c] * r.m[1][c], kFloatTolerance) << c;
            EXPECT_NEAR(columns[c]->z, signs[c] * r.m[2][c], kFloatTolerance) << c;
        }
    }
}

TEST(VectorMath, RotationsAndTheirInverseAgreeWithTheMatrix)
{
    const Vector3f v{3, -2, 5};
    for (const Angles3f& a : kAngleCases)
    {
        Matrix3x4 m = AnglesToMatrix3x4(a);
        Reference3x3 r = ReferenceRotation(a.pitch, a.yaw, a.roll);
        Vector3f turned = VectorRotateByMatrix(v, m);
        // This is row 0 times v, with v.y = -2 written as a minus. The sums can reach the length
        // of v, about 6.2, so the bound is wider than for single entries.
        EXPECT_NEAR(turned.x, r.m[0][0] * 3 - r.m[0][1] * 2 + r.m[0][2] * 5, 1e-4);
        EXPECT_NEAR(turned.y, r.m[1][0] * 3 - r.m[1][1] * 2 + r.m[1][2] * 5, 1e-4);
        EXPECT_NEAR(turned.z, r.m[2][0] * 3 - r.m[2][1] * 2 + r.m[2][2] * 5, 1e-4);
        // Starts from the rounded result above, so both calls must agree on the same matrix for v
        // to come back.
        Vector3f back = VectorInverseRotateByMatrix(turned, m);
        EXPECT_NEAR(back.x, 3, 1e-4);
        EXPECT_NEAR(back.y, -2, 1e-4);
        EXPECT_NEAR(back.z, 5, 1e-4);
    }
}

TEST(VectorMath, MatrixQuaternionAndAnglesRoundTrip)
{
    for (const Angles3f& a : kAngleCases)
    {
        ExpectSameRotation(MatrixToAngles(AnglesToMatrix3x4(a)), a, "matrix to angles");
        Quaternion4f q = AnglesToQuaternion(a);
        // The matrix form below yields a pure rotation only for a unit quaternion.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5);
        ExpectRotationNear(QuaternionToMatrix3x4WithOrigin(q, {0, 0, 0}), ReferenceRotation(a.pitch, a.yaw, a.roll),
                           "quaternion matrix");
        ExpectSameRotation(QuaternionToAngles(q), a, "quaternion to angles");
    }
    // Straight up or down: yaw comes from the second column, roll is 0.
    Angles3f up = MatrixToAngles(AnglesToMatrix3x4({-90, 30, 0}));
    // At pitch -90 the first column is (0, 0, 1) and says nothing about yaw. With roll 0 the
    // second is (-sin 30, cos 30, 0), from which yaw 30 can still be read.
    EXPECT_NEAR(up.pitch, -90, 1e-3);
    EXPECT_EQ(up.roll, 0.0f);
    ExpectSameRotation(up, {-90, 30, 0}, "looking up");
}

TEST(VectorMath, AxisAngleQuaternionsKeepTheAxisLengthAndTheMatrixFormIsFixed)
{
    Quaternion4f unit = AxisAngleToQuaternion({0, 0, 1}, 90);
    // A quaternion holds half the angle, so 90 degrees gives sin 45 and cos 45.
    EXPECT_NEAR(unit.z, std::sin(kPi / 4), 1e-6);
    EXPECT_NEAR(unit.w, std::cos(kPi / 4), 1e-6);
    ExpectRotationNear(QuaternionToMatrix3x4WithOrigin(unit, {0, 0, 0}), ReferenceRotation(0, 90, 0), "unit axis");

    // An axis of length 2 is not shortened: q = (0, 0, 2 sin 45, cos 45), and
    // the fixed form gives m00 = 1 - 2 z^2 = -3, m10 = 2 w z = 2.
    Quaternion4f doubled = AxisAngleToQuaternion({0, 0, 2}, 90);
    EXPECT_NEAR(doubled.z, 2 * std::sin(kPi / 4), 1e-6);
    Matrix3x4 skewed = QuaternionToMatrix3x4WithOrigin(doubled, {1, 2, 3});
    EXPECT_NEAR(skewed.m[0][0], -3, 1e-5);
    EXPECT_NEAR(skewed.m[1][0], 2, 1e-5);
    EXPECT_NEAR(skewed.m[0][1], -2, 1e-5);
    // x and y are 0, so this entry stays 1 however long the z axis is.
    EXPECT_NEAR(skewed.m[2][2], 1, 1e-5);
    EXPECT_EQ(skewed.m[0][3], 1.0f);
    EXPECT_EQ(skewed.m[2][3], 3.0f);
}

TEST(VectorMath, ConcatenationIsTheProductOfRotationsWithTranslation)
{
    Matrix3x4 a = AnglesToMatrix3x4({10, 20, 30});
    a.m[0][3] = 1;
    a.m[1][3] = 2;
    a.m[2][3] = 3;
    Matrix3x4 b = AnglesToMatrix3x4({-40, 50, 5});
    b.m[0][3] = -4;
    b.m[1][3] = 0.5f;
    b.m[2][3] = 6;
    Matrix3x4 ab = ConcatMatrix3x4(a, b);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            // A 3x4 matrix stands for one with a last row of 0 0 0 1, so only column 3 picks up
            // a's own translation. The result is a's rotation applied to b's translation, plus a's
            // translation.
            double expected = j == 3 ? a.m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                expected += static_cast<double>(a.m[i][k]) * b.m[k][j];
            EXPECT_NEAR(ab.m[i][j], expected, 1e-5) << i << "," << j;
        }
    }
}

TEST(VectorMath, NormalizeAngleKeepsBothEndsAndWrapsOnce)
{
    const struct
    {
        float in, out;
    } cases[] = {
        {0, 0}, {180, 180}, {-180, -180}, {540, 180}, {-190, 170}, {190, -170}, {359, -1}, {-361, -1}, {720, 0}, {45.5f, 45.5f},
    };
    // Exact comparison works because these inputs and their distances from whole turns are exact
    // in float. 540 loses one turn and stays at 180 instead of flipping to -180; 720 loses two.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeAngleDegrees(c.in), c.out) << c.in;
}

TEST(VectorMath, DirectionsToAngles)
{
    const struct
    {
        Vector3f forward;
        float pitch, yaw;
    } cases[] = {
        {{1, 0, 0}, 0, 0},   {{0, 1, 0}, 0, 90},   {{-1, 0, 0}, 0, 180}, {{0, -1, 0}, 0, 270},
        {{0, 0, 1}, 270, 0}, {{0, 0, -1}, 90, 0},  {{1, 1, 0}, 0, 45},   {{1, 0, -1}, 45, 0},
    };
    // Angles are compared as numbers here, so their spelling counts: straight up is pitch 270, not
    // -90. The input needs no unit length, as (1, 1, 0) shows, and a vertical one gets yaw 0.
    for (const auto& c : cases)
    {
        Angles3f a = DirectionToAngles(c.forward);
        EXPECT_NEAR(a.pitch, c.pitch, 1e-4) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
        EXPECT_NEAR(a.yaw, c.yaw, 1e-4) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
        EXPECT_EQ(a.roll, 0.0f);
    }

    // With an up vector: the roll is the one whose up direction is that vector.
    for (const Angles3f& a : kAngleCases)
    {
        // Close to vertical, yaw and roll turn about nearly the same axis, and small errors in
        // forward and up grow large in the angles.
        if (std::fabs(a.pitch) > 85)
            continue;
        Vector3f forward, right, up;
        AnglesToDirectionVectors(a, &forward, &right, &up);
        ExpectSameRotation(DirectionUpToAngles(forward, up), a, "direction with up");
    }
}

TEST(VectorMath, NormalizingAndBlending)
{
    Vector3f v{3, 4, 0};
    EXPECT_FLOAT_EQ(VectorNormalizeInPlace(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    Vector3f zero{0, 0, 0};
    // A zero vector has no direction. It must stay zero instead of turning into NaN through a
    // division by its length.
    VectorNormalizeInPlace(zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    // From yaw 350 to yaw 10 the blend goes the short way, through 0.
    Quaternion4f from = AnglesToQuaternion({0, 350, 0});
    Quaternion4f to = AnglesToQuaternion({0, 10, 0});
    // By the half-angle formula the two quaternions are (z, w) = (0.087, -0.996) and (0.087,
    // 0.996). Their dot product is about -0.985, so one must be negated first or the blend passes
    // through 180.
    Angles3f middle = QuaternionToAngles(QuaternionBlend(from, to, 0.5f));
    EXPECT_NEAR(middle.yaw, 0, 1e-3);
    // Ends and extrapolation; the result is always of unit length.
    ExpectSameRotation(QuaternionToAngles(QuaternionBlend(from, to, 0)), {0, 350, 0}, "t = 0");
    ExpectSameRotation(QuaternionToAngles(QuaternionBlend(from, to, 1)), {0, 10, 0}, "t = 1");
    Quaternion4f beyond = QuaternionBlend(AnglesToQuaternion({0, 0, 0}), AnglesToQuaternion({0, 40, 0}), 1.5f);
    EXPECT_NEAR(beyond.x * beyond.x + beyond.y * beyond.y + beyond.z * beyond.z + beyond.w * beyond.w, 1.0, 1e-5);
    // An even turn would reach 60 at t = 1.5. Only going past 40 is required, so the blend's speed
    // is left open.
    EXPECT_GT(QuaternionToAngles(beyond).yaw, 40.0f);
}
