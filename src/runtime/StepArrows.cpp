/*
 * Gives a scroll bar step arrows where the application's style would draw none. StepArrowRects
 * fills a slider option from the bar's range, steps, position and orientation and asks a style for
 * the two arrow rectangles; KeepStepArrows asks this of the application style and, when either
 * rectangle is empty, hands the bar one shared Fusion style made on first need.
 */
#include "StepArrows.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

std::array<QRect, 2> StepArrowRects(const QScrollBar* bar, const QStyle* style) {
    if (!style)
        style = bar->style();
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.subControls = QStyle::SC_All;
    if (opt.orientation == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return {style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar),
            style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar)};
}

namespace {

// One style with arrows for every bar that needs it, living as long as the application.
QStyle* arrowStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        // Parented to the application, the one style outlives every bar that uses it; if it is
        // ever deleted, the QPointer turns null and the next call makes it again.
        if (style)
            style->setParent(qApp);
    }
    return style;
}

} // namespace

void KeepStepArrows(QScrollBar* bar) {
    if (!bar)
        return;
    // The application style is asked, not the bar's own, so a bar that already has the Fusion
    // style is still judged by what the application would draw.
    const auto arrows = StepArrowRects(bar, QApplication::style());
    if (!arrows[0].isEmpty() && !arrows[1].isEmpty())
        return;
    if (QStyle* style = arrowStyle())
        bar->setStyle(style);
}
