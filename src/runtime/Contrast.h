#pragma once
// Marks that stand out from what they are drawn on, whatever the palette: a mark (a day's box,
// an outline) is compared with its ground by lightness as the eye sees it, and moved away from
// the ground when the two are too close, keeping its hue. In a dark palette every glyph, mark
// and line also keeps the contrast ratio the web's accessibility guidelines ask of graphics.
#include <QColor>

class QPalette;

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

// The contrast ratio of two colours as the web's accessibility guidelines measure it: the
// lighter one's relative luminance plus 0.05 over the darker one's; 1 (the same) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The ratio those guidelines ask of a graphic (a glyph, a mark, a line) against its ground.
constexpr double kGraphicRatio = 3.0;

// StandOut by contrast ratio: mark as it is when it lies at least ratio from ground, else mark's
// hue at the nearest lightness that does, on the same sides as StandOut chooses. share is how
// much of the mark a pixel shows over the ground: a smoothed line one pixel wide that falls
// between two pixels shows half of it on each (0.5).
QColor StandOutByRatio(const QColor& mark, const QColor& ground, double ratio, double share = 1.0);

// Whether a palette is dark: its window text lighter than its window.
bool IsDarkPalette(const QPalette& palette);

// The colour a mark (a box, a line, a hand) of colour mark is drawn in on ground: StandOut by
// MarkStep(); while the application's palette is dark, also at least kGraphicRatio from ground.
// A light palette draws as StandOut alone does.
QColor MarkInk(const QColor& mark, const QColor& ground);

// The end of the grey scale farther from ground: black on a light ground, white on a dark one.
QColor FarInk(const QColor& ground);
