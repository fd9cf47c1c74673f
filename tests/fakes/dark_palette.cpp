/*
 * Builds a dark palette and sets it on the application for a scope, and checks widgets and
 * rendered pictures for text or graphics that fail to stand out. UnreadableTexts walks top and its
 * children, asks inksOf for the colour each control's text is drawn in and the colour behind it,
 * and compares their lightness. The three picture functions scan a rectangle clipped to the
 * picture: one reads the background as the commonest colour, the others measure contrast against
 * it.
 */
#include "dark_palette.h"

#include "runtime/Colors.h"
#include "runtime/Contrast.h"
#include "runtime/PictureBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

QPalette DarkPalette(QColor base, QColor mid, QColor window, QColor text, QColor highlight) {
    // QPalette(window) derives every role from the window colour; the loop overrides Active and
    // Inactive only, so the Disabled group keeps the derived colours.
    QPalette p(window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                QPalette::PlaceholderText})
            p.setColor(group, role, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, base);
        // With the default window (53,53,53), 104 percent gives about (55,55,55).
        p.setColor(group, QPalette::Button, window.lighter(104));
        p.setColor(group, QPalette::Mid, mid);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(group, QPalette::ToolTipBase, base.darker(120));
        p.setColor(group, QPalette::ToolTipText, QColor(255, 255, 255));
    }
    return p;
}

// The application palette is saved before being replaced and restored by the destructor; nested
// objects restore in reverse order.
DesktopPalette::DesktopPalette(const QPalette& palette) : saved_(QApplication::palette()) {
    QApplication::setPalette(palette);
}

DesktopPalette::~DesktopPalette() {
    QApplication::setPalette(saved_);
}

namespace {

// The colours a control's text is drawn in and on, by what draws it.
bool inksOf(QWidget* w, QColor* text, QColor* ground) {
    const QPalette& p = w->palette();
    if (auto* pic = qobject_cast<PictureBox*>(w)) {
        *text = TranslateColor(pic->ForeColor);
        *ground = TranslateColor(pic->BackColor());
        return text->isValid() && ground->isValid();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty())
            return false;
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return false;
        // Check boxes and option buttons draw their text on the window behind them.
        const bool onWindow = button->inherits("QCheckBox") || button->inherits("QRadioButton");
        *text = p.color(onWindow ? QPalette::WindowText : QPalette::ButtonText);
        *ground = p.color(onWindow ? QPalette::Window : QPalette::Button);
        return true;
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return false;
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
        *text = p.color(QPalette::Text);
        *ground = p.color(QPalette::Base);
        return true;
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        *text = p.color(combo->isEditable() ? QPalette::Text : QPalette::ButtonText);
        *ground = p.color(combo->isEditable() ? QPalette::Base : QPalette::Button);
        return true;
    } else {
        return false;
    }
    *text = p.color(w->foregroundRole());
    *ground = p.color(w->backgroundRole());
    return true;
}

QString nameOf(const QColor& c) {
    return c.name();
}

} // namespace

// Visibility is judged against top, so top need not be on screen, and top itself is checked even
// when hidden. A control is listed when its two lightnesses differ by less than step.
std::string UnreadableTexts(QWidget* top, double step) {
    QStringList found;
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        // Greyed controls are faint by design.
        if ((!w->isVisibleTo(top) && w != top) || !w->isEnabled())
            continue;
        QColor text, ground;
        if (!inksOf(w, &text, &ground))
            continue;
        if (std::abs(Lightness(text) - Lightness(ground)) < step)
            found << QStringLiteral("%1 (%2): %3 on %4")
                         .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                              nameOf(text), nameOf(ground));
    }
    return found.join(u'\n').toStdString();
}

// Alpha is forced opaque, so pixels differing only in alpha count together. std::map runs in
// ascending key order and only a strictly higher count wins, so a tie goes to the smaller QRgb; an
// r outside the picture gives 0.
QRgb CommonestColour(const QImage& picture, const QRect& r) {
    std::map<QRgb, int> count;
    const QRect part = r & picture.rect();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ++count[picture.pixel(x, y) | 0xff000000u];
    QRgb most = 0;
    int times = 0;
    for (const auto& [colour, n] : count)
        if (n > times) {
            most = colour;
            times = n;
        }
    return most;
}

double StrongestContrast(const QImage& picture, const QRect& r, QRgb ground) {
    double most = 1.0;
    const QRect part = r & picture.rect();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            most = std::max(most, ContrastRatio(picture.pixelColor(x, y), QColor(ground)));
    return most;
}

// An r outside the picture gives 0.
int PixelsStandingOut(const QImage& picture, const QRect& r, QRgb ground, double ratio) {
    int n = 0;
    const QRect part = r & picture.rect();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            n += ContrastRatio(picture.pixelColor(x, y), QColor(ground)) >= ratio;
    return n;
}
