#pragma once

namespace hy
{

// Money a carry-over of `points` gives at the card type's rule `jzgz`
// (points per yuan): points / jzgz rounded once to the cent, halves away
// from zero; 0 when the rule is 0.
double carryOverMoney(double points, double jzgz);

} // namespace hy
