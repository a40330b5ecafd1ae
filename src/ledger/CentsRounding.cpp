#include "CentsRounding.h"

#include "KxNumber.h"

#include <cmath>

double RoundToCents(double value)
{
    if (!std::isfinite(value))
        return value;
    const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
    const double magnitude = std::fabs(nudged);
    // Below this the cents times two fit a double's integers (2^52), so `scaled` keeps its
    // halves and the error of the product stays under a quarter; above it the text way decides.
    if (!(magnitude < 4.0e13))
        return RoundDouble(value, 2);
    // magnitude * 100 == scaled + error exactly; the error decides a tie of `scaled` alone.
    const double scaled = magnitude * 100.0;
    const double error = std::fma(magnitude, 100.0, -scaled);
    double cents = std::floor(scaled);
    const double above = (scaled - cents) - 0.5;
    if (above > 0 || (above == 0 && error >= 0))
        cents += 1;
    // The division rounds to the double nearest the cents, as reading their text does.
    const double rounded = cents / 100.0;
    return nudged < 0 ? -rounded : rounded;
}
