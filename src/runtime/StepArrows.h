#pragma once
// Scroll bars that show their step arrows under every desktop style. Some styles (the GNOME
// look among them) draw a scroll bar as a bare groove and handle; a bar that only steps, such
// as a month calendar's, then shows nothing that says it steps. Such a bar is drawn by Qt's
// Fusion style instead, which draws its arrows in the application's palette, light or dark.
#include <QRect>

#include <array>

class QScrollBar;
class QStyle;

void KeepStepArrows(QScrollBar* bar);

// Where style (bar's own when none is given) draws bar's two step arrows, the one back first;
// empty rectangles for a style that draws none.
std::array<QRect, 2> StepArrowRects(const QScrollBar* bar, const QStyle* style = nullptr);
