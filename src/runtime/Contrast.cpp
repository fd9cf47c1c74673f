#include "Contrast.h"

#include <cmath>

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The colour of hue and saturation of c at HSL lightness l (0..255).
QColor atLightness(const QColor& c, int l) {
    const QColor hsl = c.toHsl();
    const int hue = hsl.hslHue() < 0 ? 0 : hsl.hslHue();
    return QColor::fromHsl(hue, hsl.hslSaturation(), l).toRgb();
}

} // namespace

double Lightness(const QColor& color) {
    const QColor c = color.toRgb();
    const double y =
        0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    const double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double MarkStep() {
    static const double step = Lightness(QColor(255, 255, 255)) - Lightness(QColor(184, 184, 184));
    return step;
}

QColor StandOut(const QColor& mark, const QColor& ground, double step) {
    const double g = Lightness(ground);
    const double m = Lightness(mark);
    if (std::abs(m - g) >= step)
        return mark;
    const bool upRoom = 100.0 - g >= step;
    const bool downRoom = g >= step;
    bool up = m >= g;
    if (up ? !upRoom : !downRoom)
        up = upRoom || (!downRoom && 100.0 - g > g);
    // Lightness rises with the HSL lightness at a fixed hue and saturation: the first HSL
    // lightness far enough from the ground on the chosen side, or that side's end.
    if (up) {
        for (int l = 0; l <= 255; ++l) {
            const QColor c = atLightness(mark, l);
            if (Lightness(c) - g >= step)
                return c;
        }
        return QColor(255, 255, 255);
    }
    for (int l = 255; l >= 0; --l) {
        const QColor c = atLightness(mark, l);
        if (g - Lightness(c) >= step)
            return c;
    }
    return QColor(0, 0, 0);
}

QColor FarInk(const QColor& ground) {
    return Lightness(ground) >= 50.0 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}
