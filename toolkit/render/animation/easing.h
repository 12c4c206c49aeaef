#pragma once

namespace Weft {

// The numbered easing curves; decorates store and pass the number as an int.
enum class EasingType : int {
    Linear = 0,
    SmoothStep = 1,
    CubicIn = 2,
    CubicOut = 3,
    CubicInOut = 4,
};

// Eased progress of curve `type` at progress t. Every curve gives exactly 0 at
// t <= 0 and 1 at t >= 1; an unknown curve returns t unchanged.
float EvaluateEasing(int type, float t);

// A cubic Bezier timing curve from (0, 0) to (1, 1) through (x1, y1) and
// (x2, y2), evaluated at x.
float EvaluateCubicBezier(float x, float x1, float y1, float x2, float y2);

}  // namespace Weft
