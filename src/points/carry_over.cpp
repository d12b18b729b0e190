/*
 * Turns points into money at rule jzgz, rounded to cents; 0 when the rule is zero.
 */
#include "carry_over.h"

#include "app/text_format.h"

namespace hy
{

double carryOverMoney(double points, double jzgz)
{
    if (jzgz == 0)
        return 0;
    return money::round2(points / jzgz);
}

} // namespace hy
