/*
 * Draws a list's tab-separated rows at tab stops measured in dialog units, and works out the
 * widths that drive sideways scrolling. ColumnPositions turns a row's text into each column's
 * pixel start. The delegate paints with those positions, moved left by the draw offset, and
 * RowWidth and sizeHint use them so that rows wider than the view scroll. A title list set with
 * ScrollTitle takes this list's scroll bar value as its draw offset, and its row width widens
 * these rows so both lists scroll to the same end.
 */
#include "TabListBox.h"

#include "runtime/Colors.h"
#include "runtime/FocusFrame.h"

#include <algorithm>

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
class TabDelegate : public QStyledItemDelegate {
public:
    explicit TabDelegate(TabListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text cleared, the style draws only the background, selection and icon; the
        // columns are drawn below instead.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        const QStringList columns = text.split(QLatin1Char('\t'));
        const QList<int> xs = list_->ColumnPositions(text);
        // The 2-pixel margin matches the 2 added in RowWidth.
        const int left = opt.rect.left() + 2 - list_->DrawOffset();
        for (int i = 0; i < columns.size(); ++i) {
            // Each rectangle runs a full row width from its column's start, so a long column is
            // not cut off at the next stop.
            const QRect r(left + xs[i], opt.rect.top(), opt.rect.width(), opt.rect.height());
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
        }
        p->restore();
        DrawItemFocusFrame(p, opt);
    }

    // As wide as the row's columns, so rows wider than the list make it scroll sideways.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A title wider than the rows widens them, so the scrolling reaches its end too.
        size.setWidth(
            std::max(list_->RowWidth(index.data(Qt::DisplayRole).toString()), list_->TitleWidth()));
        return size;
    }

private:
    TabListBox* list_;
};
} // namespace

TabListBox::TabListBox(QWidget* parent) : QListWidget(parent) {
    DescribeToScreenReaders();
    setItemDelegate(new TabDelegate(this));
    // Rows differ in width (a time marked "*"): each row's own width counts for the scrolling.
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TabListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Only with the focus does QListWidget's own handler run, the one that tells screen readers of
    // the new current row.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous); // all but the focus event
}

double TabListBox::unit() const {
    const QFontMetrics fm(font());
    static const QString latin =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double letters = fm.horizontalAdvance(latin) / double(latin.size());
    // For example, an average width of 12 px and Latin letters of 7.5 px give 7.5 / 4 = 1.875 px
    // per unit.
    return std::min(double(fm.averageCharWidth()), letters) / 4.0;
}

int TabListBox::RowWidth(const QString& text) const {
    const QList<int> xs = ColumnPositions(text);
    const QString last = text.section(QLatin1Char('\t'), -1);
    // The last column's start plus its text width, with 2 px on the left and 4 px on the right.
    return 2 + xs.last() + QFontMetrics(font()).horizontalAdvance(last) + 4;
}

int TabListBox::TitleWidth() const {
    return title_ ? title_->RowsWidth() : 0;
}

int TabListBox::RowsWidth() const {
    int widest = TitleWidth();
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, RowWidth(item(i)->text()));
    return widest;
}

int TabListBox::ScrollBarRoom() const {
    const int view = width() - 2 * frameWidth() -
                     (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          ? verticalScrollBar()->sizeHint().width()
                          : 0);
    // Compares against the viewport width, less the frame and less a vertical scroll bar only when
    // that bar is always on.
    return RowsWidth() > view ? horizontalScrollBar()->sizeHint().height() : 0;
}

void TabListBox::ScrollTitle(TabListBox* title) {
    title_ = title;
    // The title scrolls only through its draw offset, which this list's scroll bar sets.
    title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, title, &TabListBox::SetDrawOffset);
}

void TabListBox::SetDrawOffset(int pixels) {
    offset_ = pixels;
    viewport()->update();
}

QList<int> TabListBox::ColumnPositions(const QString& text) const {
    const QFontMetrics fm(font());
    const double unit = this->unit();
    QList<int> xs;
    int x = 0;
    int stop = 0;
    const QStringList columns = text.split(QLatin1Char('\t'));
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            // The first stop to the right of what is drawn; past the last, whole stop widths.
            int next = -1;
            while (stop < stops_.size()) {
                // Stops are in units and are rounded to the nearest pixel.
                const int sx = int(stops_[stop++] * unit + 0.5);
                if (sx > x) {
                    next = sx;
                    break;
                }
            }
            if (next < 0)
                next = x + int(8 * 4 * unit);
            x = next;
        }
        xs.append(x);
        x += fm.horizontalAdvance(columns[i]);
    }
    return xs;
}

QString TabListBox::List(int index) const {
    const QListWidgetItem* it = item(index);
    // An index with no item gives an empty string.
    return it ? it->text() : QString();
}

void TabListBox::SetColors(std::int32_t foreColor, std::int32_t backColor) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, TranslateColor(foreColor));
    pal.setColor(QPalette::Base, TranslateColor(backColor));
    setPalette(pal);
}
