/*
 * Checks the numbered easing curves and the cubic Bézier evaluator against sample values, clamped
 * ends and out-of-range inputs.
 */
#include "toolkit/render/animation/easing.h"

#include <gtest/gtest.h>

namespace {

using Weft::EvaluateCubicBezier;
using Weft::EvaluateEasing;

TEST(Easing, CurvesAtSamplePoints) {
    // The expected values fit these formulas at the points shown: type 0 is t clamped to [0, 1];
    // type 1 is 3t² - 2t³ (0.25 gives 0.15625); type 2 is t³; type 3 is 1 - (1 - t)³; type 4 is
    // 4t³ below one half and mirrored above (0.4999 gives 0.4997).
    struct Case {
        int type;
        float t;
        float expected;
    } cases[] = {
        {0, 0.25f, 0.25f},    {0, 1.5f, 1.0f},     {0, -0.5f, 0.0f},      {1, 0.25f, 0.15625f},  {1, 0.5f, 0.5f},
        {1, 0.75f, 0.84375f}, {2, 0.5f, 0.125f},   {2, 0.25f, 0.015625f}, {3, 0.5f, 0.875f},     {3, 0.25f, 0.578125f},
        {4, 0.25f, 0.0625f},  {4, 0.75f, 0.9375f}, {4, 0.5f, 0.5f},       {4, 0.4999f, 0.4997f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EvaluateEasing(c.type, c.t), c.expected, 1e-4f) << c.type << " at " << c.t;
    }
}

TEST(Easing, EveryCurveIsExactAtItsEnds) {
    // Inputs at or beyond either end return exactly 0 or 1 for types 0 to 4, with no rounding
    // error.
    for (int type = 0; type <= 4; ++type) {
        for (float t : {0.0f, -0.1f, -5.0f})
            EXPECT_EQ(EvaluateEasing(type, t), 0.0f) << type;
        for (float t : {1.0f, 1.1f, 7.0f})
            EXPECT_EQ(EvaluateEasing(type, t), 1.0f) << type;
    }
}

// Unknown type numbers return the input unchanged, without clamping.
TEST(Easing, UnknownCurvesReturnTheInput) {
    for (int type : {5, -1, 1000}) {
        EXPECT_EQ(EvaluateEasing(type, 1.7f), 1.7f);
        EXPECT_EQ(EvaluateEasing(type, -0.3f), -0.3f);
    }
}

TEST(CubicBezier, KnownControlPoints) {
    struct Case {
        float x;
        float expected;
    } cases[] = {{0.1f, 0.095f}, {0.25f, 0.41f}, {0.5f, 0.80f}, {0.75f, 0.96f}};
    for (const Case& c : cases) {
        // Control points (0.25, 0.1) and (0.25, 1.0); the 0.01 tolerance allows for the evaluator
        // solving x approximately.
        EXPECT_NEAR(EvaluateCubicBezier(c.x, 0.25f, 0.1f, 0.25f, 1.0f), c.expected, 0.01f) << c.x;
    }
}

TEST(CubicBezier, DiagonalControlPointsFollowX) {
    for (float x = 0.05f; x < 1.0f; x += 0.05f) {
        // Control points on the diagonal make the curve the identity, within 1e-3.
        EXPECT_NEAR(EvaluateCubicBezier(x, 0.0f, 0.0f, 1.0f, 1.0f), x, 1e-3f) << x;
    }
    // Inputs outside [0, 1] give exactly 0 or 1.
    EXPECT_EQ(EvaluateCubicBezier(-1.0f, 0.25f, 0.1f, 0.25f, 1.0f), 0.0f);
    EXPECT_EQ(EvaluateCubicBezier(1.0f, 0.25f, 0.1f, 0.25f, 1.0f), 1.0f);
}

}  // namespace
