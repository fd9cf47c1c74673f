// The dialog's frame: the pages, the buttons below them and the one-second timer; the option
// groups and colour boxes it is built of; the two path-name routines; the opener.
#include "frmPreferences.h"

#include "core/kaaba.h"
#include "core/mMain.h"
#include "mainwindow/frmTallix.h"
#include "runtime/Colors.h"
#include "runtime/Interaction.h"
#include "runtime/StandardIcon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Opens the preferences dialog modally on tab iStartTab. If a window is already open, it is
// brought forward instead of a second being made.
void ShowPreferencesDialog(std::int16_t iStartTab) {
    // One modal window at a time: a second request finds the one already open.
    if (BringModalWindowForward())
        return;
    // The start tab is stored globally before the dialog is made and loaded.
    gStartTab = iStartTab;
    // Pending events are handled before the search for an open dialog.
    DoEvents();
    // One dialog at a time: a second opener finds the one already open.
    if (Form* open = FindForm(QStringLiteral("frmPreferences"))) {
        open->activateWindow();
        return;
    }
    // Made without a parent, then loaded before it is shown.
    auto* dialog = new frmPreferences();
    dialog->Load();
    // An athan may have closed it while it loaded.
    if (!Forms().contains(dialog))
        return;
    dialog->CenterOver(MainWindow());
    dialog->Show(vbModal);
}

// Returns the index of the first checked button, or -1 when none is checked.
int OptionArray::Selected() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return int(i);
    return -1;
}

// An index outside 0 to Count() - 1 is refused with false and changes nothing.
bool OptionArray::Select(int index) {
    if (index < 0 || index >= Count())
        return false;
    buttons_[std::size_t(index)]->setChecked(true);
    return true;
}

// A sunken panel 20 pixels high that only shows a colour; it is disabled so it takes no input.
ColorSwatch::ColorSwatch(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setEnabled(false);
    setFixedHeight(20);
}

// The raw value is kept in color_ while the palette shows TranslateColor's result. Setting Window
// in the Disabled group matters, since the swatch is always disabled and would otherwise draw the
// disabled palette.
void ColorSwatch::SetBackColor(std::int32_t color) {
    color_ = color;
    QPalette pal = palette();
    const QColor shown = TranslateColor(color);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, shown);
    setPalette(pal);
}

frmPreferences::frmPreferences(QWidget* parent) : Form(QStringLiteral("frmPreferences"), parent) {
    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    createAudioPage();
    createOtherPage();
    createReminderPage();
    // The three page builders run first; the tab icons are then set by index 0, 1 and 2.
    tabMain->setTabIcon(0, StandardGlyph(QStyle::SP_MediaVolume));
    tabMain->setTabIcon(1, StandardIcon(QStyle::SP_FileDialogDetailedView));
    tabMain->setTabIcon(2, StandardIcon(QStyle::SP_MessageBoxInformation));

    cmdDefaults = new QPushButton(this);
    cmdDefaults->setObjectName(QStringLiteral("cmdDefaults"));
    cmdSave = new QPushButton(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdExit = new QPushButton(this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // Enter is OK, as in any dialog; Esc is Cancel.
    SetDialogButtons(cmdSave, cmdExit);
    connect(cmdDefaults, &QPushButton::clicked, this, &frmPreferences::cmdDefaults_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPreferences::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmPreferences::cmdExit_Click);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(cmdDefaults);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabMain);
    main->addLayout(buttons);
    MakeFixedDialog();

    // A one-second timer wired to tmrMain_Timer, which redraws the sample clocks. It is not
    // started here.
    tmrMain = new QTimer(this);
    tmrMain->setInterval(1000);
    connect(tmrMain, &QTimer::timeout, this, &frmPreferences::tmrMain_Timer);
}

frmPreferences::~frmPreferences() = default;

// Maps a sound slot to its option group: 0 to 4 are the five prayers, 6 is Bismillah and 7 is
// Reminder. Slot 5 and any other number give nullptr.
OptionArray* frmPreferences::AudioOptions(int slot) {
    switch (slot) {
    case 0:
        return &optAudioTypeFajr;
    case 1:
        return &optAudioTypeDhuhr;
    case 2:
        return &optAudioTypeAsr;
    case 3:
        return &optAudioTypeMaghrib;
    case 4:
        return &optAudioTypeIshaa;
    case 6:
        return &optAudioTypeBismillah;
    case 7:
        return &optAudioTypeReminder;
    default:
        return nullptr;
    }
}

// Calls handler with the button's index only when a button turns on. A change of choice therefore
// calls it once, for the newly checked button, and not for the one turning off.
void frmPreferences::connectOptions(OptionArray& options, void (*handler)(frmPreferences*, int)) {
    for (int i = 0; i < options.Count(); ++i) {
        connect(options[i], &QRadioButton::toggled, this, [this, handler, i](bool on) {
            if (on)
                handler(this, i);
        });
    }
}

// Every toggle, including one made in code, marks the dialog changed.
QCheckBox* frmPreferences::newCheckBox(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QCheckBox::toggled, this, &frmPreferences::MarkChanged);
    return box;
}

// icon is a QStyle::StandardPixmap value. The button is 26 by 24 and not auto-default, so giving
// it the focus does not make it take the Enter key from Save.
QPushButton* frmPreferences::newPictureButton(QWidget* parent, const char* name, int icon) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(StandardGlyph(static_cast<QStyle::StandardPixmap>(icon)));
    button->setFixedSize(26, 24);
    button->setAutoDefault(false);
    return button;
}

namespace {
// Index of the last backslash or slash, whichever comes later, or -1 when the path has neither.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}
} // namespace

QString GetFileName(const QString& sPath) {
    return sPath.mid(lastSeparator(sPath) + 1);
}

QString GetFolderName(const QString& sPath) {
    // A path ending in a separator leaves an empty name, as with C:\, which is then returned
    // whole.
    const QString name = TrimBlanks(sPath.mid(lastSeparator(sPath) + 1));
    // The root of a file system has no last name: it is shown as it is.
    if (name.isEmpty())
        return TrimBlanks(sPath);
    return name;
}
