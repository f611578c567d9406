#pragma once
// Font helpers of the extended editors: a canvas font turned by an angle, and the angle a
// font can really be turned by.

#include "platform/ui/Graphics.h"

// Puts AFont on the canvas and answers whether it is a TrueType font. A TrueType font is then
// turned counter-clockwise by AAngle degrees (taken modulo 360); other fonts cannot turn and
// stay level.
bool PrepareRotatedFont(TCanvas* ACanvas, TFont* AFont, Integer AAngle);

// The angle text is drawn at: AAngle brought into 0..359 for a TrueType font, 0 otherwise.
Integer GetEffectiveTextAngle(Integer AAngle, bool AIsTrueTypeFont);
