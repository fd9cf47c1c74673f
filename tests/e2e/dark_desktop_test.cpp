// The real program on a dark desktop: Debian's adwaita-qt6 chosen with QT_STYLE_OVERRIDE, which
// Qt on X11 takes whole, style and palette. On the screen's own pixels, every box the month
// calendars fill to mark a day (the Islamic dates, the selected day) stands out from the
// ordinary days by the contrast ratio asked of graphics, and each month scroll bar shows an
// arrow at both ends.
#include "desktop_session.h"
#include "runtime/Contrast.h"

#include <QImage>
#include <QRegularExpression>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// The colours that fill whole boxes of at least side x side pixels inside r, with how many
// such boxes (overlapping, on a 2-pixel lattice) each fills.
std::map<QRgb, int> solidColours(const QImage& shot, const QRect& r, int side) {
    std::map<QRgb, int> found;
    for (int y = r.top(); y + side <= r.bottom(); y += 2)
        for (int x = r.left(); x + side <= r.right(); x += 2) {
            const QRgb c = shot.pixel(x, y);
            bool solid = true;
            for (int j = 0; j < side && solid; ++j)
                for (int i = 0; i < side && solid; ++i)
                    solid = shot.pixel(x + i, y + j) == c;
            if (solid)
                ++found[c];
        }
    return found;
}

// Whether part r of the picture shows an arrow: a glyph standing out from the colour most of r
// has, whose columns run through at least three heights up to five pixels or more, as a
// triangle's do (a scroll bar's bare handle is a bar of one height with rounded ends).
bool showsArrow(const QImage& shot, const QRect& r) {
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[shot.pixel(x, y)];
    const QRgb ground =
        std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const double l = Lightness(QColor(ground));
    std::set<int> heights;
    for (int x = r.left(); x <= r.right(); ++x) {
        int inked = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            inked += std::abs(Lightness(shot.pixelColor(x, y)) - l) >= MarkStep();
        if (inked > 0)
            heights.insert(inked);
    }
    return heights.size() >= 3 && *heights.rbegin() >= 5;
}

TEST_F(Desktop, TheCalendarsMarksAndMonthArrowsShowUnderAdwaitaDark) {
    ASSERT_TRUE(QStyleFactory::keys().contains(QStringLiteral("Adwaita-Dark"), Qt::CaseInsensitive))
        << "install the Debian package adwaita-qt6";
    auto tree = startAccessibility();
    ASSERT_NE(tree, nullptr);
    env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("Adwaita-Dark"));
    // 6 March 2024: the Gregorian month holds four Islamic dates (1, 17, 20 and 21 Ramadan).
    env.insert(QStringLiteral("TALLIX_CLOCK_START"), QStringLiteral("2024-03-06T15:00:00"));
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);

    // The monthly page, clicked as a user does.
    std::optional<QRect> monthly;
    WaitFor(
        [&] {
            for (const auto& c :
                 tree->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.role == QStringLiteral("page tab") &&
                    c.name.trimmed() == QStringLiteral("Monthly") && !c.onScreen.isEmpty())
                    monthly = c.onScreen;
            return monthly.has_value();
        },
        kStep);
    ASSERT_TRUE(monthly.has_value()) << "no Monthly page tab";
    x({QStringLiteral("xdotool"), QStringLiteral("mousemove"),
       QString::number(monthly->center().x()), QString::number(monthly->center().y()),
       QStringLiteral("click"), QStringLiteral("1")});

    // The calendars as the accessibility tree places them: the controls that hold the month
    // scroll bars.
    QList<QRect> calendars, bars;
    QList<AccessibleTree::Control> controls;
    WaitFor(
        [&] {
            calendars.clear();
            bars.clear();
            controls = tree->controls(program->processId(), QStringLiteral("^Tallix Time - "));
            for (qsizetype i = 0; i < controls.size(); ++i) {
                const auto& c = controls[i];
                if (!c.showing || c.role != QStringLiteral("scroll bar") || c.onScreen.width() > 60)
                    continue;
                for (qsizetype k = i - 1; k >= 0; --k)
                    if (controls[k].onScreen.contains(c.onScreen) &&
                        controls[k].onScreen.width() < 400) {
                        calendars << controls[k].onScreen;
                        bars << c.onScreen;
                        break;
                    }
            }
            return calendars.size() == 2;
        },
        kStep);
    QStringList seen;
    for (const auto& c : controls)
        seen << c.role + u' ' + c.name + u' ' + QString::fromStdString(GeometryText(c.onScreen));
    ASSERT_EQ(calendars.size(), 2) << seen.join(u'\n').toStdString();

    screenshot(QStringLiteral("adwaita_dark_calendars"));
    QImage shot(QStringLiteral(TALLIX_BUILD_DIR "/screenshots/adwaita_dark_calendars.png"));
    ASSERT_FALSE(shot.isNull());
    shot = shot.convertToFormat(QImage::Format_RGB32);

    int marks = 0;
    for (qsizetype k = 0; k < calendars.size(); ++k) {
        SCOPED_TRACE(k);
        // The days, below the title bar that holds the scroll bar.
        QRect days = calendars[k];
        days.setTop(bars[k].bottom() + 12);
        const std::map<QRgb, int> solid = solidColours(shot, days, 5);
        ASSERT_FALSE(solid.empty());
        const QRgb cell =
            std::max_element(solid.begin(), solid.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        for (const auto& [colour, boxes] : solid) {
            if (colour == cell)
                continue;
            ++marks;
            // By the contrast ratio asked of graphics (three to one).
            EXPECT_GE(ContrastRatio(QColor(colour), QColor(cell)), kGraphicRatio)
                << QColor(colour).name().toStdString() << " on "
                << QColor(cell).name().toStdString();
        }
        // An arrow in each end third of the scroll bar.
        const QRect bar = bars[k];
        const int third = bar.width() / 3;
        EXPECT_TRUE(showsArrow(shot, QRect(bar.left(), bar.top(), third, bar.height())))
            << "no arrow back in " << GeometryText(bar);
        EXPECT_TRUE(
            showsArrow(shot, QRect(bar.right() - third + 1, bar.top(), third, bar.height())))
            << "no arrow forward in " << GeometryText(bar);
    }
    // The Islamic dates and the selected day at least.
    EXPECT_GE(marks, 2);
}

// Preferences' sound page under Adwaita-Dark: the glyphs of its small picture buttons (play,
// stop, the arrow that copies the athans) stand out from the buttons' face by the contrast
// ratio asked of graphics, on the screen's own pixels.
TEST_F(Desktop, ThePreferencesButtonGlyphsShowUnderAdwaitaDark) {
    ASSERT_TRUE(QStyleFactory::keys().contains(QStringLiteral("Adwaita-Dark"), Qt::CaseInsensitive))
        << "install the Debian package adwaita-qt6";
    auto tree = startAccessibility();
    ASSERT_NE(tree, nullptr);
    env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("Adwaita-Dark"));
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    activate(main);
    key(QStringLiteral("ctrl+p"));
    const Wid preferences = waitForWindow(QStringLiteral("Preferences$"));
    ASSERT_NE(preferences, 0u) << "no Preferences";
    // The push buttons no bigger than a glyph's button, showing on the first page.
    QList<QRect> buttons;
    WaitFor(
        [&] {
            buttons.clear();
            for (const auto& c :
                 tree->controls(program->processId(), QStringLiteral("Preferences$")))
                if (c.showing && c.role == QStringLiteral("push button") &&
                    c.onScreen.width() <= 32 && c.onScreen.height() <= 32 && !c.onScreen.isEmpty())
                    buttons << c.onScreen;
            return buttons.size() >= 3;
        },
        kStep);
    ASSERT_GE(buttons.size(), 3);
    screenshot(QStringLiteral("adwaita_dark_preferences"));
    QImage shot(QStringLiteral(TALLIX_BUILD_DIR "/screenshots/adwaita_dark_preferences.png"));
    ASSERT_FALSE(shot.isNull());
    shot = shot.convertToFormat(QImage::Format_RGB32);
    for (const QRect& b : buttons) {
        SCOPED_TRACE(GeometryText(b));
        QRect figure(0, 0, 16, 16);
        figure.moveCenter(b.center());
        double most = 1.0;
        // The face: the rows just above and below the icon's square.
        const QRgb face = [&] {
            std::map<QRgb, int> count;
            for (int x = figure.left(); x <= figure.right(); ++x)
                for (const int y : {figure.top() - 1, figure.bottom() + 1})
                    ++count[shot.pixel(x, y)];
            return std::max_element(
                       count.begin(), count.end(),
                       [](const auto& l, const auto& r) { return l.second < r.second; })
                ->first;
        }();
        for (int y = figure.top(); y <= figure.bottom(); ++y)
            for (int x = figure.left(); x <= figure.right(); ++x)
                most = std::max(most, ContrastRatio(shot.pixelColor(x, y), QColor(face)));
        EXPECT_GE(most, kGraphicRatio) << "on " << QColor(face).name().toStdString();
    }
    activate(preferences);
    key(QStringLiteral("Escape"));
}

// The two countdown bars (the Next Prayer frame's and the status bar's) under Adwaita-Dark: the
// filled part stands out from the empty part by the contrast ratio asked of graphics, on the
// screen's own pixels. The bars are the controls that tell the time left ("2h48m").
TEST_F(Desktop, TheCountdownBarsShowUnderAdwaitaDark) {
    ASSERT_TRUE(QStyleFactory::keys().contains(QStringLiteral("Adwaita-Dark"), Qt::CaseInsensitive))
        << "install the Debian package adwaita-qt6";
    auto tree = startAccessibility();
    ASSERT_NE(tree, nullptr);
    env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("Adwaita-Dark"));
    // Half way from Dhuhr to Asr: both bars part filled.
    env.insert(QStringLiteral("TALLIX_CLOCK_START"), QStringLiteral("2024-03-10T14:10:00"));
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    const QRegularExpression timeLeft(QStringLiteral("^\\d+h\\d\\dm$"));
    QList<QRect> bars;
    WaitFor(
        [&] {
            bars.clear();
            for (const auto& c :
                 tree->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.showing && timeLeft.match(c.description).hasMatch() &&
                    c.onScreen.width() > 20)
                    bars << c.onScreen;
            return bars.size() == 2;
        },
        kStep);
    ASSERT_EQ(bars.size(), 2) << "countdown bars on the accessibility bus";
    screenshot(QStringLiteral("adwaita_dark_countdown"));
    QImage shot(QStringLiteral(TALLIX_BUILD_DIR "/screenshots/adwaita_dark_countdown.png"));
    ASSERT_FALSE(shot.isNull());
    shot = shot.convertToFormat(QImage::Format_RGB32);
    for (const QRect& bar : bars) {
        SCOPED_TRACE(GeometryText(bar));
        // Within the border: the two colours that fill the most of it, the fill and the ground.
        const std::map<QRgb, int> solid = solidColours(shot, bar.adjusted(2, 2, -2, -2), 3);
        std::vector<std::pair<int, QRgb>> byCount;
        for (const auto& [colour, boxes] : solid)
            byCount.emplace_back(boxes, colour);
        std::sort(byCount.rbegin(), byCount.rend());
        ASSERT_GE(byCount.size(), 2u) << "a bar of one colour";
        EXPECT_GE(ContrastRatio(QColor(byCount[0].second), QColor(byCount[1].second)),
                  kGraphicRatio)
            << QColor(byCount[0].second).name().toStdString() << " and "
            << QColor(byCount[1].second).name().toStdString();
    }
}

} // namespace
