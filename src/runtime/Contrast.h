#pragma once
// Marks that stand out from what they are drawn on, whatever the palette: a mark (a day's box,
// an outline) is compared with its ground by lightness as the eye sees it, and moved away from
// the ground when the two are too close, keeping its hue.
#include <QColor>

// CIE L* of an sRGB colour: 0 black to 100 white, equal steps looking equally far apart.
double Lightness(const QColor& color);

// The lightness step the default light look puts between a marked day and an ordinary one:
// the mid grey rgb(184, 184, 184) on white.
double MarkStep();

// The lightness step a glyph (a text, an icon's figure) needs from its ground to be read with
// ease: about the 3:1 contrast the web's accessibility guidelines ask of large text and icons.
constexpr double kGlyphStep = 40.0;

// mark as it is when its lightness lies at least step from ground's; otherwise mark's hue and
// saturation at the lightness step away from ground's, on mark's own side (lighter or darker)
// when that side has room, else on the other; with room on neither side, the far end of the
// side with more.
QColor StandOut(const QColor& mark, const QColor& ground, double step);

// The end of the grey scale farther from ground: black on a light ground, white on a dark one.
QColor FarInk(const QColor& ground);
