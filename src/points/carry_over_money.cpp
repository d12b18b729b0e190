/*
 * Divides points by rule jzgz and rounds to cents, e.g. 250 / 100 = 2.50; 0 when jzgz isn't
 * positive.
 */
#include "carry_over_money.h"

#include "core/text_format.h"

namespace hy::points {

double carryOverMoney(double points, double jzgz)
{
    // The negated test also catches a NaN rule, which fails every comparison.
    if (!(jzgz > 0))
        return 0;
    return money::round2(points / jzgz);
}

} // namespace hy::points
