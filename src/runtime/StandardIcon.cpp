#include "StandardIcon.h"

#include "Contrast.h"
#include <QApplication>

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

QIcon StandardIcon(QStyle::StandardPixmap which) {
    static QPointer<QStyle> madeBy;
    static QHash<int, QIcon> icons;
    QStyle* style = QApplication::style();
    if (!style)
        return {};
    // A style deleted leaves the pointer null, so one made at the same address is new too.
    if (madeBy != style) {
        icons.clear();
        madeBy = style;
    }
    auto it = icons.constFind(int(which));
    if (it == icons.constEnd())
        it = icons.insert(int(which), style->standardIcon(which));
    return *it;
}

namespace {

// A dark figure redrawn for a dark palette, its lightness turned over: its darkest parts in the
// palette's button text colour, as the GNOME look draws its symbolic icons (or that colour
// moved until it stands out from the button colour, where it does not), its lightest parts
// (an arrow drawn light inside a dark disc) in the button colour, and what lies between them
// in between; each pixel keeps its coverage. Read at each drawing, so a palette changed later
// is followed.
QPixmap inked(const QPixmap& figure) {
    const QPalette palette = QGuiApplication::palette();
    if (figure.isNull() || !IsDarkPalette(palette))
        return figure;
    const QColor ground = palette.color(QPalette::Button);
    const QColor ink = StandOutByRatio(palette.color(QPalette::ButtonText), ground, kGraphicRatio);
    QImage image = figure.toImage().convertToFormat(QImage::Format_ARGB32);
    double darkest = 100.0, lightest = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 128)
                continue;
            const double l = Lightness(QColor(c | 0xff000000u));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    const auto mix = [](int a, int b, double t) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0)
                continue;
            const double l = Lightness(QColor(c | 0xff000000u));
            const double t = lightest - darkest < 1.0
                                 ? 0.0
                                 : std::clamp((l - darkest) / (lightest - darkest), 0.0, 1.0);
            line[x] = qRgba(mix(ink.red(), ground.red(), t), mix(ink.green(), ground.green(), t),
                            mix(ink.blue(), ground.blue(), t), qAlpha(c));
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(figure.devicePixelRatio());
    return out;
}

class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(QIcon icon) : icon_(std::move(icon)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        const QPixmap figure = icon_.pixmap(size, scale, mode, state);
        return mode == QIcon::Disabled ? figure : inked(figure);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon_.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new GlyphEngine(icon_); }
    QString key() const override { return QStringLiteral("GlyphEngine"); }

private:
    QIcon icon_;
};

} // namespace

QIcon StandardGlyph(QStyle::StandardPixmap which) {
    static QHash<int, std::pair<qint64, QIcon>> glyphs;
    const QIcon figure = StandardIcon(which);
    auto it = glyphs.find(int(which));
    if (it == glyphs.end() || it->first != figure.cacheKey())
        it = glyphs.insert(int(which), {figure.cacheKey(), QIcon(new GlyphEngine(figure))});
    return it->second;
}
