#include "CentsRounding.h"

#include "KxNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// NaN and infinities as they are; `fallback` beyond the exact range.
double CentsRoundingCore(double value, bool tiesEven, double (*fallback)(double))
{
    if (!std::isfinite(value))
        return value;
    const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
    const double magnitude = std::fabs(nudged);
    // Below this the cents times two fit a double's integers (2^52), so `scaled` keeps its
    // halves and the error of the product stays under a quarter; above it the text way decides.
    if (!(magnitude < 4.0e13))
        return fallback(value);
    // magnitude * 100 == scaled + error exactly; the error decides a tie of `scaled` alone.
    const double scaled = magnitude * 100.0;
    const double error = std::fma(magnitude, 100.0, -scaled);
    double cents = std::floor(scaled);
    const double above = (scaled - cents) - 0.5;
    const bool tie = above == 0 && error == 0;
    if (above > 0 || (above == 0 && error > 0) || (tie && (!tiesEven || std::fmod(cents, 2.0) != 0)))
        cents += 1;
    // The division rounds to the double nearest the cents, as reading their text does.
    const double rounded = cents / 100.0;
    return nudged < 0 ? -rounded : rounded;
}

double CentsRoundingByText(double value)
{
    return RoundDouble(value, 2);
}

double CentsRoundingByFixedText(double value)
{
    const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, nudged, std::chars_format::fixed, 2);
    if (written.ec != std::errc())
        return RoundDouble(value, 2);
    double result = 0;
    std::from_chars(text, written.ptr, result);
    return result;
}

} // namespace

double RoundToCents(double value)
{
    return CentsRoundingCore(value, false, CentsRoundingByText);
}

double RoundToCentsTiesEven(double value)
{
    return CentsRoundingCore(value, true, CentsRoundingByFixedText);
}
