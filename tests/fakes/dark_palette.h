#pragma once
// A dark desktop for the offscreen tests: the palette a GNOME dark style brings (light text on
// dark greys, its mid tone a shade darker than its text fields), set for as long as the object
// lives; and what a window must keep under it: every text drawn in a colour that stands out
// from the colour behind it.
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <string>

class QWidget;

// Text, window text and button text in text, the given greys, white on the highlight colour.
QPalette DarkPalette(QColor base = QColor(45, 45, 45), QColor mid = QColor(42, 42, 42),
                     QColor window = QColor(53, 53, 53), QColor text = QColor(238, 238, 236),
                     QColor highlight = QColor(21, 83, 158));

class DesktopPalette {
public:
    explicit DesktopPalette(const QPalette& palette = DarkPalette());
    ~DesktopPalette();
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette saved_;
};

// The visible controls under top (top included) whose text colour lies less than step apart in
// lightness from the colour they are drawn on, one a line ("name (class): text on ground");
// empty when there is none. Labels, buttons, group boxes, text fields, lists, and pictures with
// their fore and back colours; greyed controls left out.
std::string UnreadableTexts(QWidget* top, double step);

// What a graphic is drawn on, read from a picture: the colour most pixels of r have.
QRgb CommonestColour(const QImage& picture, const QRect& r);

// How plainly a graphic shows in part r of a picture: the highest contrast ratio
// (runtime/Contrast.h) any pixel of r has against ground; 1 when r holds only ground.
double StrongestContrast(const QImage& picture, const QRect& r, QRgb ground);

// How many pixels of r stand at least ratio from ground.
int PixelsStandingOut(const QImage& picture, const QRect& r, QRgb ground, double ratio);
