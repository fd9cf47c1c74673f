// What a screen reader is told of a form and its controls, read through the accessibility
// interfaces Qt hands the desktop's accessibility bridge: the form's role and modality, and
// the names of controls whose captions say nothing by themselves.
#include "runtime/Accessible.h"
#include "runtime/Form.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface* describe(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject* object) {
    QAccessibleInterface* iface = describe(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// A page of buttons in a group, as the preferences have them: a picture button, a "..."
// button, a captioned one; a tab control and a list with its label.
class PageForm : public Form {
public:
    explicit PageForm(bool dialog) : Form(QStringLiteral("frmPage")) {
        if (dialog)
            MakeFixedDialog();
    }
    struct Case {
        const char* caption;
        const char* tip;
        const char* name; // what a screen reader hears
    };
    static constexpr Case kCases[] = {
        {"", "Play Athan", "Play Athan"},
        {"...", "Select Fajr Athan", "Select Fajr Athan"},
        {"&Make all the same", "Copies the first to the others", "Make all the same"},
        {"", "Tallix Time's Visual Alerts\r\n\r\nDisplay Balloon Tips",
         "Tallix Time's Visual "
         "Alerts Display Balloon "
         "Tips"},
        {"&&", "Ampersand", "Ampersand"},
    };
    QList<QPushButton*> buttons;
    QTabWidget* tabs = nullptr;
    QListWidget* list = nullptr;
    QComboBox* minutes = nullptr; // a list that takes no typing
    QComboBox* city = nullptr;    // one that does

protected:
    void Form_Load() override {
        auto* layout = new QVBoxLayout(this);
        auto* group = new QGroupBox(QStringLiteral("Fajr"), this);
        auto* inside = new QVBoxLayout(group);
        for (const Case& c : kCases) {
            auto* button = new QPushButton(QString::fromUtf8(c.caption), group);
            button->setToolTip(QString::fromUtf8(c.tip));
            inside->addWidget(button);
            buttons << button;
        }
        layout->addWidget(group);
        tabs = new QTabWidget(this);
        for (const char* tab : {" &Audio Settings", " &Other Settings", "Plain"})
            tabs->addTab(new QWidget(tabs), QString::fromUtf8(tab));
        layout->addWidget(tabs);
        auto* label = new QLabel(QStringLiteral("Cou&ntries"), this);
        list = new QListWidget(this);
        label->setBuddy(list);
        layout->addWidget(label);
        layout->addWidget(list);
        minutes = new QComboBox(this);
        minutes->addItems({QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10")});
        city = new QComboBox(this);
        city->setEditable(true);
        city->addItems({QStringLiteral("Makkah"), QStringLiteral("Madinah")});
        layout->addWidget(minutes);
        layout->addWidget(city);
    }
};

TEST(Accessible, AFormIsAFrameOrADialogAndSaysWhenItIsModal) {
    auto* main = new PageForm(false);
    auto* dialog = new PageForm(true);
    main->Show();
    ASSERT_NE(describe(main), nullptr);
    EXPECT_EQ(describe(main)->role(), QAccessible::Window);
    EXPECT_EQ(describe(dialog)->role(), QAccessible::Dialog);
    EXPECT_FALSE(describe(main)->state().modal);
    EXPECT_FALSE(describe(dialog)->state().modal);
    bool modalWhileUp = false;
    QTimer::singleShot(0, dialog, [&] {
        modalWhileUp = describe(dialog)->state().modal;
        dialog->Unload();
    });
    dialog->Show(vbModal);
    EXPECT_TRUE(modalWhileUp);
    EXPECT_FALSE(describe(main)->state().modal);
    main->Unload();
}

TEST(Accessible, ButtonsWhoseCaptionsSayNothingAreNamedByTheirTips) {
    auto* form = new PageForm(true);
    form->Load();
    ASSERT_EQ(form->buttons.size(), int(std::size(PageForm::kCases)));
    for (int i = 0; i < form->buttons.size(); ++i)
        EXPECT_EQ(nameOf(form->buttons[i]), QString::fromUtf8(PageForm::kCases[i].name)) << i;

    // A tip set later names the button anew; a name the code gave stays.
    form->buttons[0]->setToolTip(QStringLiteral("Stop Athan"));
    EXPECT_EQ(nameOf(form->buttons[0]), QStringLiteral("Stop Athan"));
    form->buttons[1]->setAccessibleName(QStringLiteral("Browse"));
    form->buttons[1]->setToolTip(QStringLiteral("Select Dhuhr Athan"));
    EXPECT_EQ(nameOf(form->buttons[1]), QStringLiteral("Browse"));
    form->Unload();
}

TEST(Accessible, TabsAndListsAreNamedByTheirCaptions) {
    auto* form = new PageForm(true);
    form->Load();
    QAccessibleInterface* tabs = describe(form->tabs->findChild<QTabBar*>());
    ASSERT_NE(tabs, nullptr);
    QStringList names;
    for (int i = 0; i < tabs->childCount(); ++i)
        if (tabs->child(i)->role() == QAccessible::PageTab)
            names << tabs->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Audio Settings"),
                                  QStringLiteral("Other Settings"), QStringLiteral("Plain")}));
    // What the tabs show keeps its blank.
    EXPECT_EQ(form->tabs->tabText(0), QStringLiteral(" &Audio Settings"));
    EXPECT_EQ(nameOf(form->list), QStringLiteral("Countries"));
    form->Unload();
}

// A screen reader reads the value of a list that has a label from its text; a tooltip that only
// repeats the value is not said again as its description.
TEST(Accessible, ADropDownListOffersItsValueAsTextAndATipThatRepeatsItIsNoDescription) {
    auto* form = new PageForm(true);
    form->Load();
    QAccessibleInterface* minutes = describe(form->minutes);
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->role(), QAccessible::ComboBox);
    form->minutes->setCurrentIndex(1);
    EXPECT_EQ(minutes->text(QAccessible::Name), QStringLiteral("5"));
    QAccessibleTextInterface* text = minutes->textInterface();
    ASSERT_NE(text, nullptr) << "the value is not offered as text";
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("5"));
    form->minutes->setCurrentIndex(2);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("10"));
    // Its popup list is its child, as Qt has it.
    ASSERT_EQ(minutes->childCount(), 1);
    EXPECT_EQ(minutes->child(0)->object(), static_cast<QObject*>(form->minutes->view()));

    form->minutes->setToolTip(QStringLiteral("10"));
    EXPECT_EQ(minutes->text(QAccessible::Description), QString());
    form->minutes->setToolTip(QStringLiteral("Minutes before Fajr"));
    EXPECT_EQ(minutes->text(QAccessible::Description), QStringLiteral("Minutes before Fajr"));

    // A list that takes typing tells its value through its text box.
    QAccessibleInterface* city = describe(form->city);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->textInterface(), nullptr);
    ASSERT_EQ(city->childCount(), 2);
    EXPECT_EQ(city->child(1)->object(), static_cast<QObject*>(form->city->lineEdit()));
    EXPECT_EQ(city->text(QAccessible::Name), QStringLiteral("Makkah"));
    form->Unload();
}

} // namespace
