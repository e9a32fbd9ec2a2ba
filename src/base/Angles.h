// Angle constants: radians inside, degrees on screen and in drawings.
#pragma once

namespace shado::base {

// Extended precision, for the 80-bit computations.
inline constexpr long double kPiL = 3.141592653589793238462643383279502884L;
inline constexpr long double kDegToRadL = 0.017453292519943295769236907684886128L;
inline constexpr long double kRadToDegL = 57.295779513082320876798154814105170L;

// Double precision, for drawing and display.
inline constexpr double kPi = 3.141592653589793238462643383279502884;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kDegToRad = kPi / 180;
inline constexpr double kRadToDeg = 180 / kPi;

}  // namespace shado::base
