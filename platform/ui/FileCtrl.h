#pragma once
// File-name display: shortening a path to fit a width on a canvas.

#include "platform/ui/Graphics.h"

// While the path is wider than MaxLen on the canvas, the first folder still shown after the
// drive is replaced by "..." ("C:/A/B/C/D" becomes "C:/.../B/C/D", then "C:/.../C/D"); once
// only "/.../" stands between drive and name the drive goes too (".../D"), and last the name
// stands alone, even when it does not fit. A drive is the first two characters when the
// second is a colon.
String MinimizeName(const String& Filename, TCanvas* Canvas, Integer MaxLen);
