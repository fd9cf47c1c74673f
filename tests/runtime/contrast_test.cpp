// Marks moved away from their ground by lightness: a mark far enough stays as it is; one too
// close takes the step on the side that has room, keeping its hue.
#include "runtime/Contrast.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string name(const QColor& c) {
    return c.name().toStdString();
}

TEST(Contrast, LightnessRunsFromBlackToWhiteThroughTheMiddleGrey) {
    EXPECT_NEAR(Lightness(QColor(0, 0, 0)), 0.0, 1e-9);
    EXPECT_NEAR(Lightness(QColor(255, 255, 255)), 100.0, 1e-6);
    // sRGB 119 is the grey half way between them to the eye.
    EXPECT_NEAR(Lightness(QColor(119, 119, 119)), 50.0, 0.1);
    // Green looks far lighter than blue of the same channel value.
    EXPECT_GT(Lightness(QColor(0, 200, 0)), Lightness(QColor(0, 0, 200)) + 30);
    EXPECT_GT(MarkStep(), 20.0);
    EXPECT_LT(MarkStep(), 30.0);
}

TEST(Contrast, AMarkTooCloseToItsGroundMovesAStepAwayOnTheSideWithRoom) {
    const double step = MarkStep();
    const struct {
        QColor mark, ground;
        bool kept;   // already far enough: drawn as it is
        int lighter; // 1 the result is lighter than the ground, -1 darker
    } cases[] = {
        {QColor(184, 184, 184), QColor(255, 255, 255), true, -1}, // the light look
        {QColor(0, 0, 0), QColor(255, 255, 255), true, -1},
        {QColor(42, 42, 42), QColor(45, 45, 45), false, 1},        // a dark desktop's mid tone
        {QColor(20, 20, 20), QColor(0, 0, 0), false, 1},           // no room below black
        {QColor(250, 250, 250), QColor(255, 255, 255), false, -1}, // none above white
        {QColor(21, 83, 158), QColor(45, 45, 45), false, 1},       // a dark selection blue
        {QColor(130, 130, 130), QColor(128, 128, 128), false, 1},  // its own side first
        {QColor(126, 126, 126), QColor(128, 128, 128), false, -1},
        {QColor(0, 0, 0), QColor(45, 45, 45), false, 1}, // black lines on a dark ground
    };
    for (const auto& c : cases) {
        const QColor out = StandOut(c.mark, c.ground, step);
        const std::string what = name(c.mark) + " on " + name(c.ground) + " -> " + name(out);
        const double apart = Lightness(out) - Lightness(c.ground);
        EXPECT_GE(std::abs(apart), step - 1e-9) << what;
        EXPECT_EQ(apart > 0 ? 1 : -1, c.lighter) << what;
        if (c.kept) {
            EXPECT_EQ(out, c.mark) << what;
        } else {
            // Only as far as the step: one HSL lightness less would fall short of it.
            const QColor hsl = out.toHsl();
            const int back = hsl.lightness() - c.lighter;
            const QColor nearer =
                QColor::fromHsl(std::max(0, hsl.hslHue()), hsl.hslSaturation(), back).toRgb();
            EXPECT_LT(std::abs(Lightness(nearer) - Lightness(c.ground)), step) << what;
            // The hue stays.
            if (c.mark.hslSaturation() > 0) {
                EXPECT_NEAR(out.hslHue(), c.mark.hslHue(), 3) << what;
            }
        }
    }
}

// The contrast ratio of the web's accessibility guidelines, and marks moved to reach a ratio:
// the glyphs and marks a dark desktop showed too faintly come out at three to one or more, no
// farther than needed, with their hue; those far enough stay.
TEST(Contrast, AMarkTooFaintByRatioMovesJustFarEnough) {
    EXPECT_NEAR(ContrastRatio(QColor(255, 255, 255), QColor(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(21, 83, 158), QColor(21, 83, 158)), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(104, 104, 104), QColor(45, 45, 45)),
                ContrastRatio(QColor(45, 45, 45), QColor(104, 104, 104)), 1e-12);
    // The guidelines' own threshold example: #767676 on white is 4.54:1.
    EXPECT_NEAR(ContrastRatio(QColor(0x76, 0x76, 0x76), QColor(255, 255, 255)), 4.54, 0.01);
    const struct {
        QColor mark, ground;
        bool kept;
        int lighter; // 1 the result is lighter than the ground, -1 darker
    } cases[] = {
        {QColor(0x1f, 0x1f, 0x1f), QColor(0x39, 0x39, 0x39), false, 1}, // no room below
        {QColor(0x2d, 0x2d, 0x3c), QColor(0x15, 0x53, 0x9e), false, 1},
        {QColor(0x68, 0x68, 0x68), QColor(0x2d, 0x2d, 0x2d), false, 1},
        {QColor(0x1a, 0x67, 0xc0), QColor(0x2d, 0x2d, 0x2d), false, 1},
        {QColor(0x67, 0x67, 0x67), QColor(0x2d, 0x2d, 0x2d), false, 1},
        {QColor(238, 238, 236), QColor(45, 45, 45), true, 1},
        {QColor(0, 0, 0), QColor(255, 255, 255), true, -1},
        {QColor(184, 184, 184), QColor(255, 255, 255), false, -1},
    };
    for (const auto& c : cases) {
        const QColor out = StandOutByRatio(c.mark, c.ground, kGraphicRatio);
        const std::string what = name(c.mark) + " on " + name(c.ground) + " -> " + name(out);
        EXPECT_GE(ContrastRatio(out, c.ground), kGraphicRatio) << what;
        EXPECT_EQ(Lightness(out) > Lightness(c.ground) ? 1 : -1, c.lighter) << what;
        if (c.kept) {
            EXPECT_EQ(out, c.mark) << what;
            continue;
        }
        const QColor hsl = out.toHsl();
        const QColor nearer = QColor::fromHsl(std::max(0, hsl.hslHue()), hsl.hslSaturation(),
                                              hsl.lightness() - c.lighter)
                                  .toRgb();
        EXPECT_LT(ContrastRatio(nearer, c.ground), kGraphicRatio) << what;
        if (c.mark.hslSaturation() > 0) {
            EXPECT_NEAR(out.hslHue(), c.mark.hslHue(), 3) << what;
        }
    }
}

TEST(Contrast, FarInkIsTheEndOfTheGreyScaleFartherAway) {
    for (const QColor& ground : {QColor(255, 255, 255), QColor(45, 45, 45), QColor(0, 0, 0),
                                 QColor(21, 83, 158), QColor(200, 220, 240)}) {
        const QColor ink = FarInk(ground);
        const double l = Lightness(ground);
        EXPECT_NEAR(std::abs(Lightness(ink) - l), std::max(l, 100.0 - l), 1e-6) << name(ground);
    }
}

} // namespace
