#include "Accessible.h"

#include "EntrySelection.h"
#include "Form.h"
#include "TextBoundaries.h"
#include "TextQuestions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace runtime {

namespace {

// The property that keeps the name given here (a name the code set itself is left alone).
constexpr char kGivenName[] = "tallixGivenAccessibleName";
// The property that marks a label that is there for a screen reader alone.
constexpr char kSpokenLabel[] = "tallixSpokenLabel";

// What opens the address of a label described as a link; a child of the label.
class LinkOpener final : public QObject {
public:
    LinkOpener(QWidget* label, std::function<void()> open)
        : QObject(label), open_(std::move(open)) {
        setObjectName(QStringLiteral("tallixLinkOpener"));
    }
    void open() const {
        if (open_)
            open_();
    }

private:
    std::function<void()> open_;
};

// The opener of a label described as a link; nullptr for any other object.
const LinkOpener* openerOf(const QObject* object) {
    for (const QObject* child : object->children())
        if (const auto* opener = dynamic_cast<const LinkOpener*>(child))
            return opener;
    return nullptr;
}

// A label that opens a web address: a link named by its text, pressed as a click does.
class LinkInterface final : public QAccessibleWidget {
public:
    explicit LinkInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(object());
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            if (const LinkOpener* opener = openerOf(object()))
                opener->open();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// What a control described as a slider follows and does; a child of the control.
class SliderFollower final : public QObject {
public:
    SliderFollower(QWidget* control, QAbstractSlider* slider, std::function<void()> toggle,
                   std::function<void()> press)
        : QObject(control), slider(slider), toggle(std::move(toggle)), press(std::move(press)) {
        setObjectName(QStringLiteral("tallixSliderFollower"));
    }
    QPointer<QAbstractSlider> slider;
    std::function<void()> toggle;
    std::function<void()> press;
};

const SliderFollower* followerOf(const QObject* object) {
    for (const QObject* child : object->children())
        if (const auto* follower = dynamic_cast<const SliderFollower*>(child))
            return follower;
    return nullptr;
}

// A control told as the slider it sets, with the slider's value.
class SliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderInterface(QWidget* control) : QAccessibleWidget(control, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override {
        const QAbstractSlider* s = slider();
        return s ? QVariant(s->value()) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        if (QAbstractSlider* s = slider(); s && s->isEnabled())
            s->setValue(value.toInt());
    }
    QVariant maximumValue() const override {
        const QAbstractSlider* s = slider();
        return s ? QVariant(s->maximum()) : QVariant();
    }
    QVariant minimumValue() const override {
        const QAbstractSlider* s = slider();
        return s ? QVariant(s->minimum()) : QVariant();
    }
    QVariant minimumStepSize() const override {
        const QAbstractSlider* s = slider();
        return s ? QVariant(s->singleStep()) : QVariant();
    }

    QStringList actionNames() const override {
        QStringList names{increaseAction(), decreaseAction()};
        const SliderFollower* f = followerOf(object());
        if (f && f->toggle)
            names << toggleAction();
        if (f && f->press)
            names << pressAction();
        return names;
    }
    void doAction(const QString& name) override {
        const SliderFollower* f = followerOf(object());
        if (!f)
            return;
        if (name == toggleAction() && f->toggle)
            f->toggle();
        else if (name == pressAction() && f->press)
            f->press();
        else if (QAbstractSlider* s = slider(); s && s->isEnabled()) {
            if (name == increaseAction())
                s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else if (name == decreaseAction())
                s->triggerAction(QAbstractSlider::SliderSingleStepSub);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == pressAction())
            return {QStringLiteral("Return")};
        return {};
    }

private:
    QAbstractSlider* slider() const {
        const SliderFollower* f = followerOf(object());
        return f ? f->slider.data() : nullptr;
    }
};

// Whether a caption says anything: a letter or a digit, not only "..." or blanks.
bool hasWord(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A form as a screen reader should meet it: the main window a frame, a dialog a dialog, and
// modal while it is shown modally. Qt describes any other top-level widget as a "filler".
class FormInterface final : public QAccessibleWidget {
public:
    explicit FormInterface(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// The tray's balloon (Qt's own window where the tray shows no messages itself, ours where no
// notification server takes a message) is a notification, which a screen reader reads out as
// it appears.
class BalloonInterface final : public QAccessibleWidget {
public:
    explicit BalloonInterface(QWidget* balloon)
        : QAccessibleWidget(balloon, QAccessible::Notification) {}
};

// A frame is named by its own caption. Qt names a control without a name of its own by the
// caption of the frame around it, and asks that before a frame's own caption: a frame within a
// frame (a prayer's panel within the day's) took the outer one's, its date.
class GroupBoxInterface final : public QAccessibleWidget {
public:
    explicit GroupBoxInterface(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QGroupBox*>(object());
        if (t == QAccessible::Name && box->accessibleName().isEmpty() && hasWord(box->title()))
            return AccessibleText(box->title());
        return QAccessibleWidget::text(t);
    }
};

// The pages of a tab control, named by the shown page's tab. A screen reader says what it
// enters as the keys go from the tabs into the page, and said a nameless "layered pane".
class TabPagesInterface final : public QAccessibleWidget {
public:
    TabPagesInterface(QStackedWidget* pages, QTabWidget* tabs)
        : QAccessibleWidget(pages, QAccessible::LayeredPane), tabs_(tabs) {
        // The name a screen reader keeps changes with the page shown.
        QObject::connect(tabs, &QTabWidget::currentChanged, pages, [pages] {
            if (!QAccessible::isActive())
                return;
            QAccessibleEvent event(pages, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        });
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && tabs_) {
            const int shown = tabs_->currentIndex();
            QString name = tabs_->tabBar()->accessibleTabName(shown);
            if (name.isEmpty())
                name = AccessibleText(tabs_->tabText(shown));
            if (!name.isEmpty())
                return name;
        }
        return QAccessibleWidget::text(t);
    }

private:
    QPointer<QTabWidget> tabs_;
};

// A drop-down list as Qt describes it (named by its value, its label told through the label's
// buddy, its popup list and, when it takes typing, its text box as children), and besides that
// its value as text: a screen reader reads the value of a list the user cannot type in from
// its text, or from a selected child, which Qt's own description does not offer, and a list
// with a label was heard by the label alone.
class ComboBoxInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxInterface(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox* comboBox() const { return static_cast<QComboBox*>(object()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && !comboBox()->isEditable())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }
    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (comboBox()->isEditable() && comboBox()->lineEdit()->rect().contains(x, y))
            return child(1);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (comboBox()->view() == child->object())
            return 0;
        if (comboBox()->isEditable() && comboBox()->lineEdit() == child->object())
            return 1;
        return -1;
    }
    // The text box of a list that takes typing has the focus in its stead.
    QAccessibleInterface* focusChild() const override {
        return comboBox()->isEditable() ? child(1) : nullptr;
    }

    // Named by the value, as Qt names it on this desktop; the label is told by the relation.
    QString text(QAccessible::Text t) const override {
        QString str;
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            str = value();
            break;
        case QAccessible::Accelerator:
            str = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
            break;
        case QAccessible::Description:
            // A tooltip that shows the value (a long name cut short) would be heard twice.
            str = QAccessibleWidget::text(t);
            return str == value() ? QString() : str;
        default:
            break;
        }
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString& actionName) const override {
        if (actionName == showMenuAction() || actionName == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }
    void doAction(const QString& actionName) override {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The value as a text that cannot be changed here, with no caret of its own.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = value();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No attributes: the run around the offset is the whole value.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int count = characterCount();
        const bool inside = offset >= 0 && offset <= count;
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? count : -1;
        return {};
    }
    // Qt's own answer for a word or a sentence at the end of the text never returns.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return piece(offset, boundary, TextSide::Before, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return piece(offset, boundary, TextSide::At, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return piece(offset, boundary, TextSide::After, startOffset, endOffset);
    }

private:
    QString piece(int offset, QAccessible::TextBoundaryType boundary, TextSide side,
                  int* startOffset, int* endOffset) const {
        const QString all = value();
        TextRange range;
        switch (boundary) {
        case QAccessible::CharBoundary:
            range = TextRangeAt(all, offset, TextUnit::Character, side);
            break;
        case QAccessible::WordBoundary:
            range = TextRangeAt(all, offset, TextUnit::WordStart, side);
            break;
        case QAccessible::SentenceBoundary:
            range = TextRangeAt(all, offset, TextUnit::SentenceStart, side);
            break;
        case QAccessible::LineBoundary:
            range = TextRangeAt(all, offset, TextUnit::LineStart, side);
            break;
        case QAccessible::ParagraphBoundary:
            range =
                side == TextSide::At ? TextRangeAt(all, offset, TextUnit::Paragraph) : TextRange{};
            break;
        case QAccessible::NoBoundary:
            if (side == TextSide::At && offset >= 0 && offset <= all.size())
                range = {0, int(all.size())};
            break;
        }
        *startOffset = range.start;
        *endOffset = range.end;
        return range.start >= 0 ? all.mid(range.start, range.end - range.start) : QString();
    }

    QString value() const {
        return comboBox()->isEditable() ? comboBox()->lineEdit()->text()
                                        : comboBox()->currentText();
    }
};

// Tells a screen reader the value a drop-down list moves to while it has the focus and its
// popup is closed: the popup list's item of that value becomes its current one, which Qt tells
// as the item taking the focus (what a screen reader says of a list whose selection moves).
class ValueTeller final : public QObject {
public:
    explicit ValueTeller(QComboBox* combo) : QObject(combo), combo_(combo) {
        setObjectName(QStringLiteral("tallixValueTeller"));
        connect(combo, &QComboBox::currentIndexChanged, this, &ValueTeller::tell);
    }

private:
    void tell(int row) {
        if (!QAccessible::isActive() || !combo_->hasFocus() || combo_->isEditable() ||
            combo_->view()->isVisible() || row < 0)
            return;
        QAbstractItemView* view = combo_->view();
        if (!view->selectionModel())
            return;
        const QModelIndex index =
            combo_->model()->index(row, combo_->modelColumn(), combo_->rootModelIndex());
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    QComboBox* combo_;
};

void tellValues(QComboBox* combo) {
    QuietSelectionOnEntry(combo);
    for (const QObject* child : combo->children())
        if (dynamic_cast<const ValueTeller*>(child))
            return;
    new ValueTeller(combo);
}

QAccessibleInterface* describeForms(const QString& className, QObject* object) {
    // Asked for each class from the object's own down to QObject, before Qt's own description
    // (the last factory installed is asked first): answer for the first.
    if (!object || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* label = qobject_cast<QLabel*>(object); label && openerOf(label))
        return new LinkInterface(label);
    if (qobject_cast<Form*>(object))
        return new FormInterface(widget);
    if (followerOf(object))
        return new SliderInterface(widget);
    if (className == QLatin1String("QBalloonTip") ||
        className == QLatin1String("platform::BalloonWindow"))
        return new BalloonInterface(widget);
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        tellValues(combo);
        return new ComboBoxInterface(combo);
    }
    if (auto* pages = qobject_cast<QStackedWidget*>(object))
        if (auto* tabs = qobject_cast<QTabWidget*>(pages->parentWidget()))
            return new TabPagesInterface(pages, tabs);
    // Qt's own description of a frame stays for one that is a check box too.
    if (auto* box = qobject_cast<QGroupBox*>(object); box && !box->isCheckable())
        return new GroupBoxInterface(box);
    return nullptr;
}

void giveName(QWidget* widget, const QString& name) {
    const QString now = widget->accessibleName();
    if (!now.isEmpty() && now != widget->property(kGivenName).toString())
        return;
    widget->setProperty(kGivenName, name);
    if (now != name)
        widget->setAccessibleName(name);
}

// A button that shows a picture or "..." says what it does in its tooltip.
void nameButtonByTip(QAbstractButton* button) {
    if (hasWord(AccessibleText(button->text())))
        return;
    const QString tip = AccessibleText(button->toolTip());
    if (!tip.isEmpty())
        giveName(button, tip);
}

class TipNames final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange)
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                nameButtonByTip(button);
        return false;
    }
};

// Qt 6.4's handler of the accessibility bus's calls is wrapped, and some questions answered here
// before it; every other call goes to Qt's handler. Where Qt's handler is not where it is looked
// for, nothing is changed.
// - A menu item that can be checked (Mute All, Always on Top...) is a check menu item to a
//   screen reader, which then says whether it is checked. Qt's bridge has no role for one and
//   calls it a plain menu item, whose state a screen reader leaves unsaid.
// - The pieces of a control's text (TextQuestions.h): Qt's answer to the word at the end of a
//   line edit's text never returns, and holds the window's thread for good.
class AnswersAheadOfQt final : public QDBusVirtualObject {
public:
    explicit AnswersAheadOfQt(QDBusVirtualObject* qt) : QDBusVirtualObject(qt), qt_(qt) {}

    QString introspect(const QString& path) const override { return qt_->introspect(path); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (std::optional<QDBusMessage> answer = AnswerTextQuestion(message)) {
            connection.send(*answer);
            return true;
        }
        if (message.interface() == QLatin1String("org.a11y.atspi.Accessible")) {
            const QString member = message.member();
            const bool role = member == QLatin1String("GetRole");
            const bool roleName = member == QLatin1String("GetRoleName") ||
                                  member == QLatin1String("GetLocalizedRoleName");
            if ((role || roleName) && isCheckMenuItem(message.path())) {
                // AT-SPI's role number of a check menu item.
                constexpr uint kCheckMenuItem = 8;
                connection.send(role ? message.createReply(kCheckMenuItem)
                                     : message.createReply(QStringLiteral("check menu item")));
                return true;
            }
        }
        return qt_->handleMessage(message, connection);
    }

    // The bus connection and the path Qt's bridge serves its objects under.
    static QDBusConnection bus() { return QDBusConnection(QStringLiteral("a11y")); }
    static QString root() { return QStringLiteral("/org/a11y/atspi/accessible"); }

    // Wraps Qt's handler once it is there; again after Qt registered a new one.
    static void wrap() {
        QDBusConnection connection = bus();
        if (!connection.isConnected())
            return;
        auto* handler = qobject_cast<QDBusVirtualObject*>(connection.objectRegisteredAt(root()));
        if (!handler || dynamic_cast<AnswersAheadOfQt*>(handler))
            return;
        auto* wrapper = new AnswersAheadOfQt(handler);
        connection.unregisterObject(root(), QDBusConnection::UnregisterTree);
        if (!connection.registerVirtualObject(root(), wrapper, QDBusConnection::SubPath)) {
            delete wrapper;
            connection.registerVirtualObject(root(), handler, QDBusConnection::SubPath);
        }
    }

private:
    static bool isCheckMenuItem(const QString& path) {
        QAccessibleInterface* iface = ControlAtBusPath(path);
        return iface && iface->role() == QAccessible::MenuItem && iface->state().checkable;
    }

    QDBusVirtualObject* qt_;
};

// Wraps Qt's handler as accessibility comes on (Qt registers its handler just after telling).
class BridgeWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active)
            QTimer::singleShot(0, qApp, [] { AnswersAheadOfQt::wrap(); });
    }
};

} // namespace

QString AccessibleText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&')
                out += caption.at(++i);
            continue;
        }
        out += c == u'\r' || c == u'\n' || c == u'\t' ? QChar(u' ') : c;
    }
    return out.simplified();
}

void InstallAccessibleForms() {
    static const bool installed = [] {
        QAccessible::installFactory(describeForms);
        static BridgeWatch watch;
        QAccessible::installActivationObserver(&watch);
        if (QAccessible::isActive())
            QTimer::singleShot(0, qApp, [] { AnswersAheadOfQt::wrap(); });
        auto* names = new TipNames;
        names->setParent(qApp);
        qApp->installEventFilter(names);
        return true;
    }();
    (void)installed;
}

void DescribeAsLink(QWidget* label, std::function<void()> open) {
    if (qobject_cast<QLabel*>(label) && !openerOf(label))
        new LinkOpener(label, std::move(open));
}

void DescribeAsSlider(QWidget* control, QAbstractSlider* slider, std::function<void()> toggle,
                      std::function<void()> press) {
    if (!control || !slider || followerOf(control))
        return;
    new SliderFollower(control, slider, std::move(toggle), std::move(press));
    QObject::connect(slider, &QAbstractSlider::valueChanged, control,
                     [control] { TellValue(control); });
}

void TellValue(QWidget* control) {
    const SliderFollower* f = control ? followerOf(control) : nullptr;
    if (!f || !f->slider || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(control, f->slider->value());
    QAccessible::updateAccessibility(&event);
}

void LabelForScreenReaders(QWidget* control, const QString& caption) {
    if (!control || !control->parentWidget())
        return;
    QLabel* label = nullptr;
    for (QLabel* sibling :
         control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (sibling->buddy() == control && sibling->property(kSpokenLabel).toBool())
            label = sibling;
    if (!label) {
        label = new QLabel(control->parentWidget());
        label->setObjectName(control->objectName() + QStringLiteral("SpokenLabel"));
        label->setProperty(kSpokenLabel, true);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(control);
        label->setVisible(false);
    }
    // No mark: a hidden label's would take a key from the visible captions.
    label->setText(AccessibleText(caption).replace(u'&', QStringLiteral("&&")));
}

void NameControlsForScreenReaders(QWidget* form) {
    if (!form)
        return;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        nameButtonByTip(button);
    for (QTabBar* tabs : form->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setAccessibleTabName(i, AccessibleText(tabs->tabText(i)));
    for (QComboBox* combo : form->findChildren<QComboBox*>())
        tellValues(combo);
    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
        for (const QLabel* label : labels)
            if (label->buddy() == view && hasWord(label->text()))
                giveName(view, AccessibleText(label->text()));
}

} // namespace runtime
