#include "Contrast.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance: the light an sRGB colour gives, 0 black to 1 white.
double luminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The colour of hue and saturation of c at HSL lightness l (0..255).
QColor atLightness(const QColor& c, int l) {
    const QColor hsl = c.toHsl();
    const int hue = hsl.hslHue() < 0 ? 0 : hsl.hslHue();
    return QColor::fromHsl(hue, hsl.hslSaturation(), l).toRgb();
}

} // namespace

double Lightness(const QColor& color) {
    const double y = luminance(color);
    const double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double MarkStep() {
    static const double step = Lightness(QColor(255, 255, 255)) - Lightness(QColor(184, 184, 184));
    return step;
}

namespace {

// mark as it is when farEnough(mark); otherwise mark's hue and saturation at the first HSL
// lightness that is far enough, on mark's own side of ground (lighter or darker) when that
// side has room, else on the other; with room on neither side, the end farther from ground.
// Both measures grow with the distance in lightness, so the first far enough is the nearest.
template <typename Apart>
QColor moveAway(const QColor& mark, const QColor& ground, double need, Apart apart) {
    if (apart(mark, ground) >= need)
        return mark;
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const bool upRoom = apart(white, ground) >= need;
    const bool downRoom = apart(black, ground) >= need;
    bool up = Lightness(mark) >= Lightness(ground);
    if (up ? !upRoom : !downRoom)
        up = upRoom || (!downRoom && apart(white, ground) > apart(black, ground));
    if (up) {
        for (int l = 0; l <= 255; ++l) {
            const QColor c = atLightness(mark, l);
            if (Lightness(c) > Lightness(ground) && apart(c, ground) >= need)
                return c;
        }
        return white;
    }
    for (int l = 255; l >= 0; --l) {
        const QColor c = atLightness(mark, l);
        if (Lightness(c) < Lightness(ground) && apart(c, ground) >= need)
            return c;
    }
    return black;
}

} // namespace

QColor StandOut(const QColor& mark, const QColor& ground, double step) {
    return moveAway(mark, ground, step, [](const QColor& a, const QColor& b) {
        return std::abs(Lightness(a) - Lightness(b));
    });
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StandOutByRatio(const QColor& mark, const QColor& ground, double ratio, double share) {
    // What a pixel shows of the mark: its share of it over the ground, mixed as the painter
    // mixes colours (channel by channel).
    const auto shown = [share](const QColor& m, const QColor& g) {
        const auto mix = [share](int a, int b) {
            return static_cast<int>(std::lround(share * a + (1.0 - share) * b));
        };
        const QColor a = m.toRgb();
        const QColor b = g.toRgb();
        return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
    };
    return moveAway(mark, ground, ratio, [&](const QColor& m, const QColor& g) {
        return ContrastRatio(shown(m, g), g);
    });
}

bool IsDarkPalette(const QPalette& palette) {
    return Lightness(palette.color(QPalette::Window)) <
           Lightness(palette.color(QPalette::WindowText));
}

QColor MarkInk(const QColor& mark, const QColor& ground) {
    const QColor light = StandOut(mark, ground, MarkStep());
    if (!qGuiApp || !IsDarkPalette(QGuiApplication::palette()))
        return light;
    return StandOutByRatio(light, ground, kGraphicRatio);
}

QColor FarInk(const QColor& ground) {
    return Lightness(ground) >= 50.0 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}
