// The snare search's centre range without a square root: for every float, the answer the
// distance itself gives (sqrt of the squared length, at most 4.5 m).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "snare/snare_world.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiniest = std::numeric_limits<float>::denorm_min();

float Up(float f, int steps = 1) {
    while (steps-- > 0) f = std::nextafter(f, kInf);
    return f;
}
float Down(float f, int steps = 1) {
    while (steps-- > 0) f = std::nextafter(f, -kInf);
    return f;
}

// The range as the distance gives it: the square root of the squared length, in float.
bool ByDistance(const CVector& q, const CVector& p) {
    const CVector d = q - p;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 4.5f;
}

}  // namespace

// Every float s in the binade of 20.25 (below it the root is under 4, above it over 5.6):
// s <= the bound exactly when sqrt(s) <= 4.5. 20.25 itself is not the bound: the float
// after it still has the root 4.5.
TEST(CentreRange, SquaredBoundGivesTheRootsAnswerForEveryFloat) {
    EXPECT_EQ(kCentreRange, 4.5f);
    EXPECT_EQ(std::sqrt(Up(20.25f)), 4.5f);
    EXPECT_EQ(kCentreRangeSquared, Up(20.25f));
    EXPECT_GT(std::sqrt(Up(kCentreRangeSquared)), 4.5f);
    int differing = 0;
    for (uint32_t bits = 0x41800000u; bits < 0x42000000u; ++bits) {  // [16, 32)
        float s;
        std::memcpy(&s, &bits, sizeof s);
        if ((s <= kCentreRangeSquared) != (std::sqrt(s) <= kCentreRange) && ++differing <= 5)
            ADD_FAILURE() << std::hexfloat << s;
    }
    EXPECT_EQ(differing, 0);
    for (float s : {0.0f, kTiniest, 1e-30f, 15.999999f, 32.0f, 1e30f, kMax, kInf, kNaN})
        EXPECT_EQ(s <= kCentreRangeSquared, std::sqrt(s) <= kCentreRange) << s;
}

// Centres at the range, the floats either side, with one coordinate taking the squared
// length one and two floats past 20.25, far along one axis, and values that are huge,
// tiny or not numbers: the same answer as the distance.
TEST(CentreRange, CentresAtTheBoundaryAndBeyond) {
    const CVector origin{0.0f, 0.0f, 0.0f};
    // dz with (4.5, 0, dz) one and two floats past 20.25 squared (checked below).
    const float oneStepZ = std::sqrt(std::ldexp(1.0f, -19));
    const float twoStepsZ = std::sqrt(std::ldexp(2.0f, -19));
    struct Case {
        CVector q, p;
        bool within;
    } cases[] = {
        {{4.5f, 0, 0}, origin, true},
        {{-4.5f, 0, 0}, origin, true},
        {{0, 4.5f, 0}, origin, true},
        {{0, 0, -4.5f}, origin, true},
        {{Down(4.5f), 0, 0}, origin, true},
        {{Up(4.5f), 0, 0}, origin, false},
        {{0, -Up(4.5f), 0}, origin, false},
        {{0, 0, Up(4.5f)}, origin, false},
        {{4.5f, 0, oneStepZ}, origin, true},    // squared length 20.25 and a step: root 4.5
        {{4.5f, 0, twoStepsZ}, origin, false},  // two steps: the root rounds past 4.5
        {{0, 4.5f, oneStepZ}, origin, true},
        {{3.18198f, 3.18198f, 0}, origin, true},  // 4.5 / sqrt 2 on two axes
        {{3.1819806f, 3.1819806f, 0.001f}, origin, false},
        {{1000.0f, 0, 0}, origin, false},
        {{0, -3e38f, 0}, origin, false},
        {{0, 0, 1e20f}, origin, false},  // its square is infinite
        {{kMax, kMax, kMax}, origin, false},
        {{kTiniest, -kTiniest, kTiniest}, origin, true},
        {{1e-30f, 0, 0}, origin, true},
        {{kNaN, 0, 0}, origin, false},
        {{0, kNaN, 0}, origin, false},
        {{0, 0, kNaN}, origin, false},
        {{kInf, 0, 0}, origin, false},
        {{0, 0, -kInf}, origin, false},
        {{kInf, 0, 0}, {kInf, 0, 0}, false},  // inf - inf is not a number
        {{1.0e6f + 4.5f, 2.45f, -0.1f}, {1.0e6f, 2.45f, -0.1f}, true},
        {{Up(1.0e6f + 4.5f), 2.45f, -0.1f}, {1.0e6f, 2.45f, -0.1f}, false},
        {{-2.1f, 2.45f + 4.0f, -0.1f}, {0.0f, 2.45f, -0.1f}, false},  // passes x and y alone
    };
    const CVector d1 = CVector{4.5f, 0, oneStepZ} - origin, d2 = CVector{4.5f, 0, twoStepsZ} - origin;
    ASSERT_EQ(Dot(d1, d1), Up(20.25f));
    ASSERT_EQ(Dot(d2, d2), Up(20.25f, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z << " from "
                                        << c.p.x << "," << c.p.y << "," << c.p.z);
        EXPECT_EQ(ByDistance(c.q, c.p), c.within);  // the table itself is right
        EXPECT_EQ(CentreWithinRange(c.q, c.p), c.within);
    }
}

// Along each axis, the 4 096 floats either side of 4.5, alone and with the other two
// coordinates near the boundary's corners: the same answer as the distance.
TEST(CentreRange, FloatsAroundTheRangeOnEveryAxis) {
    const float others[] = {0.0f, 1e-3f, 0.25f, 1.5f, 3.1819806f, -2.0f};
    int differing = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (float other : others) {
            float f = Down(4.5f, 4096);
            for (int i = 0; i < 8193; ++i, f = Up(f)) {
                for (float sign : {1.0f, -1.0f}) {
                    CVector q{other, other, other};
                    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = sign * f;
                    const CVector p{0.0f, 0.0f, 0.0f};
                    if (CentreWithinRange(q, p) != ByDistance(q, p) && ++differing <= 5)
                        ADD_FAILURE() << "axis " << axis << " other " << other << " " << std::hexfloat << f;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}
