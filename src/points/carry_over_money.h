#pragma once

namespace hy::points {

// Card money for `points` carried over under a card type's conversion rule
// `jzgz` (points per yuan): points / jzgz, rounded once to the cent (halves
// away from zero). 0 when the type has no rule (jzgz 0 or below). The one
// routine for the carry-over window and checkout's automatic conversion.
double carryOverMoney(double points, double jzgz);

} // namespace hy::points
