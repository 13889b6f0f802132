// 10 raised to a fractional exponent, computed here rather than by the
// system's pow, whose last bit differs between platforms.
#pragma once

namespace tabrix {

// 10 to the power exponent, rounded to the nearest double: infinite above
// the largest double, zero below the smallest.
double realPowerOfTen(double exponent);

}  // namespace tabrix
