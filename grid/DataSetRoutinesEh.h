#pragma once
// Dataset routines of the grid library.

#include "platform/rtl/Variant.h"

// Equal values: two arrays element by element along their first dimension (same dimension
// count and bounds, at least one element), else both Empty, or both not Empty and equal by
// the variants' own comparison. Values that cannot be compared are not equal.
bool VariantsEqualEh(const Variant& V1, const Variant& V2);
