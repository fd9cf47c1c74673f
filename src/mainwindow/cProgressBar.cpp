/*
 * Paints a progress bar into another widget by filtering that widget's paint events. Each paint
 * renders the background, the bar, the segment gaps and the border into an off-screen image held
 * by pcMemDC, then copies it to the widget in one drawImage. Setters only call Draw, which
 * schedules an update; all painting happens in eventFilter. Colours are integers passed through
 * TranslateColor, with -1 meaning none set.
 */
#include "cProgressBar.h"

#include "runtime/Colors.h"
#include "runtime/Contrast.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace {
// -1 (no colour set) paints nothing.
void fill(QPainter& p, const QRect& r, std::int32_t color) {
    if (color == -1)
        return;
    p.fillRect(r, TranslateColor(color));
}
} // namespace

// The image only grows: a smaller request reuses the larger image, and callers copy just their w×h
// part. A new image's pixels are undefined, so DrawToDC fills every pixel first.
QImage* pcMemDC::hDC(int width, int height) {
    if (image_.isNull()) {
        if (width < 1 || height < 1)
            return nullptr;
        image_ = QImage(width, height, QImage::Format_RGB32);
    } else if (width > image_.width() || height > image_.height()) {
        image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    }
    return image_.isNull() ? nullptr : &image_;
}

cProgressBar::cProgressBar(QObject* parent) : QObject(parent) {}

void cProgressBar::SetDrawObject(QWidget* target) {
    // Without this, the old widget would keep being painted by this bar.
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_) {
        target_->installEventFilter(this);
        // The widget's background is not erased before painting, because the image covers every
        // pixel.
        target_->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    Draw();
}

void cProgressBar::Draw() {
    if (target_)
        target_->update();
}

bool cProgressBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && event->type() == QEvent::Paint) {
        const int w = target_->width();
        const int h = target_->height();
        if (QImage* dc = memDC_.hDC(w, h)) {
            DrawToDC(*dc, QRect(0, 0, w, h));
            QPainter p(target_);
            p.drawImage(QPoint(0, 0), *dc, QRect(0, 0, w, h));
        }
        // Swallows the paint so the widget's own handler does not draw over the bar. This holds
        // even when the size is zero and nothing is drawn.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QColor cProgressBar::BarInk(const QColor& ground) const {
    const QColor bar = TranslateColor(barColor_);
    // A light palette keeps the colour as set.
    if (!qGuiApp || !IsDarkPalette(QGuiApplication::palette()))
        return bar;
    return MarkInk(bar, ground);
}

int cProgressBar::inset() const {
    if (borderStyle_ <= 0)
        return 0;
    // Matches the border's thickness: appearance 2 draws two rings, other appearances one.
    return appearance_ == 2 ? 2 : 1;
}

QRect cProgressBar::BarRect(const QRect& outer) const {
    const int in = inset();
    // Edges as left/top inclusive, right/bottom exclusive.
    const int left = outer.left() + in, top = outer.top() + in;
    const int right = outer.left() + outer.width() - in, bottom = outer.top() + outer.height() - in;
    double f = 0;
    // When Max equals Min, the fraction stays 0. A range with Max below Min can give a negative
    // fraction, which the clamp turns into 0.
    if (max_ != min_)
        f = double(value_ - min_) / double(max_ - min_);
    f = std::clamp(f, 0.0, 1.0);
    const int step = 10;
    // A bar wider than tall grows rightwards from the left edge; otherwise it grows upwards from
    // the bottom.
    if (outer.width() > outer.height()) {
        int barRight = left + int(std::nearbyint((right - left) * f));
        if (segments_)
            barRight = std::max(left, barRight - (barRight - left) % step);
        return QRect(QPoint(left, top), QPoint(barRight - 1, bottom - 1));
    }
    int barTop = top + int(std::nearbyint((bottom - top) * (1 - f)));
    if (segments_)
        barTop = std::min(bottom, barTop + (bottom - barTop) % step);
    return QRect(QPoint(left, barTop), QPoint(right - 1, bottom - 1));
}

void cProgressBar::DrawToDC(QImage& dc, const QRect& rect) {
    QPainter p(&dc);
    // A new surface holds whatever its memory held, and a colour of -1 paints nothing: the
    // picture starts as the background the widget itself would show.
    const QColor widgetGround = target_ ? target_->palette().color(target_->backgroundRole())
                                        : TranslateColor(vbButtonFace);
    p.fillRect(rect, widgetGround);
    fill(p, rect, backColor_);
    const QRect bar = BarRect(rect);
    if (bar.width() > 0 && bar.height() > 0) {
        p.save();
        p.setClipRect(bar);
        if (barColor_ != -1)
            p.fillRect(bar, BarInk(backColor_ == -1 ? widgetGround : TranslateColor(backColor_)));
        if (segments_) {
            const QRect inner = rect.adjusted(inset(), inset(), -inset(), -inset());
            if (rect.width() > rect.height()) {
                // Paints a 2-pixel gap 8 pixels into each step, in the back colour and clipped to
                // the bar. With back colour -1 no gap shows.
                for (int x = bar.left() + 8; x <= bar.right() + 1; x += 10)
                    fill(p, QRect(x, inner.top(), 2, inner.height()), backColor_);
            } else {
                for (int y = bar.bottom() + 1 - 10; y >= bar.top(); y -= 10)
                    fill(p, QRect(inner.left(), y, inner.width(), 2), backColor_);
            }
        }
        p.restore();
    }
    drawBorder(p, rect);
}

void cProgressBar::drawBorder(QPainter& p, const QRect& b) const {
    // Border styles outside 1..2 draw no border, although inset() still reserves room for one.
    if (borderStyle_ <= 0 || borderStyle_ > 2)
        return;
    const int l = b.left(), t = b.top(), r = b.left() + b.width() - 1,
              bo = b.top() + b.height() - 1;
    const QColor shadow = TranslateColor(static_cast<std::int32_t>(0x80000010u));
    const QColor light = TranslateColor(static_cast<std::int32_t>(0x80000014u));
    // Appearance 0 draws a flat one-pixel black frame.
    if (appearance_ == 0) {
        p.setPen(Qt::black);
        p.drawRect(QRect(l, t, b.width() - 1, b.height() - 1));
        return;
    }
    // Style 1 draws shadow at the top and left (sunken); style 2 draws light there (raised).
    const bool sunken = borderStyle_ == 1;
    const QColor topLeft = sunken ? shadow : light;
    const QColor bottomRight = sunken ? light : shadow;
    for (int k = 0; k < (appearance_ == 2 ? 2 : 1); ++k) {
        p.setPen(topLeft);
        // Ring k is drawn k pixels inside the outer edge.
        p.drawLine(l + k, bo - k, l + k, t + k);
        p.drawLine(l + k, t + k, r - k, t + k);
        p.setPen(bottomRight);
        p.drawLine(r - k, t + k, r - k, bo - k);
        p.drawLine(r - k, bo - k, l + k, bo - k);
    }
}
