/*
 * Maps linear progress to eased progress in two ways: fixed polynomial curves chosen by number,
 * and a cubic Bezier timing curve whose parameter is solved by Newton's method. Both clamp at the
 * ends, so callers may pass progress outside 0..1.
 */
#include "toolkit/render/animation/easing.h"

#include <math.h>

namespace Weft {

namespace {

constexpr int kNewtonSteps = 8;
constexpr double kFlatSlope = 1e-6;

// One coordinate of a cubic Bezier at parameter s, with end values 0 and 1 and control values p1
// and p2.
float Cubic(float s, float p1, float p2) {
    const float r = 1.0f - s;
    return 3.0f * r * r * s * p1 + 3.0f * r * s * s * p2 + s * s * s;
}

// Derivative of Cubic with respect to s; Newton's step divides by it.
float CubicSlope(float s, float p1, float p2) {
    const float r = 1.0f - s;
    return 3.0f * r * r * p1 + 6.0f * r * s * (p2 - p1) + 3.0f * s * s * (1.0f - p2);
}

}  // namespace

float EvaluateEasing(int type, float t) {
    // The unsigned cast turns a negative type into a large value, so one comparison rejects both
    // ends: -1 becomes 0xFFFFFFFF, which is above 4.
    if (static_cast<unsigned int>(type) > static_cast<unsigned int>(EasingType::CubicInOut)) {
        return t;
    }
    if (t <= 0.0f) return 0.0f;
    if (static_cast<EasingType>(type) == EasingType::Linear) return t < 1.0f ? t : 1.0f;
    if (t >= 1.0f) return 1.0f;
    switch (static_cast<EasingType>(type)) {
        case EasingType::SmoothStep:
            return t * t * (3.0f - 2.0f * t);
        case EasingType::CubicIn:
            return t * t * t;
        case EasingType::CubicOut: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case EasingType::CubicInOut: {
            // The two halves meet at t = 0.5: 4 * 0.125 = 0.5 here, and below u = -1 gives 0.5 *
            // -1 + 1 = 0.5.
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        default:
            return t;
    }
}

float EvaluateCubicBezier(float x, float x1, float y1, float x2, float y2) {
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    // Newton's method for the curve parameter whose x-coordinate is x; a flat
    // slope or the step limit keeps the last estimate.
    float s = x;
    for (int i = 0; i < kNewtonSteps; ++i) {
        const float slope = CubicSlope(s, x1, x2);
        if (fabs(static_cast<double>(slope)) < kFlatSlope) break;
        // The clamp that follows keeps s within the curve's parameter range when a step
        // overshoots.
        s -= (Cubic(s, x1, x2) - x) / slope;
        if (s < 0.0f) s = 0.0f;
        if (s > 1.0f) s = 1.0f;
    }
    // The y-coordinate is taken at the same parameter that yields x.
    return Cubic(s, y1, y2);
}

}  // namespace Weft
