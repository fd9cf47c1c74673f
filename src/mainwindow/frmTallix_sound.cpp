// The main window's sound, mute switch, tray icon pictures and Kaaba picture.
#include "frmTallix.h"

#include "core/audio.h"
#include "core/kaaba.h"
#include "core/settings.h"
#include "mTray.h"
#include "runtime/CommandGate.h"
#include "runtime/ErrObject.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

// Builds the sound and picture controls in a fixed order: the tray images come first because the
// toolbar buttons take their icons from them, and the toolbar is sized before the Kaaba picture,
// which is placed below it.
void frmTallix::createSoundControls() {
    // Each tray image is loaded from the resource tray<k>.png and kept hidden, serving only as a
    // source of pictures.
    for (int k = 0; k < int(imgIconKabaa.size()); ++k) {
        imgIconKabaa[k] = new Image(this);
        imgIconKabaa[k]->setObjectName(QStringLiteral("imgIconKabaa%1").arg(k));
        imgIconKabaa[k]->SetPicture(LoadPicture(QStringLiteral(":/icons/tray%1.png").arg(k)));
        imgIconKabaa[k]->hide();
    }
    for (int n = 1; n <= kBuiltInKabaaPictures; ++n)
        imgKabaaList.Add(LoadPicture(QStringLiteral(":/kaaba/%1.png").arg(n)));

    tlbMain = new QToolBar(this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    // The icon argument indexes imgIconKabaa. The key becomes the action's object name, which is
    // what tlbMainButton and the trigger handler match on.
    const auto addButton = [this](const QString& key, int icon, bool toggle) {
        QAction* button = tlbMain->addAction(imgIconKabaa[icon]->Picture().pixmap(),
                                             QStringLiteral("Audio On/Off"));
        button->setObjectName(key);
        button->setCheckable(toggle);
        return button;
    };
    // Only one of the two buttons is shown, chosen by gMuteAll. AudioOff is always checked,
    // whichever of the two is visible.
    addButton(QStringLiteral("AudioOn"), 0, false)->setVisible(gMuteAll == 0);
    addButton(QStringLiteral("AudioOff"), 2, true)->setVisible(gMuteAll != 0);
    tlbMainButton(QStringLiteral("AudioOff"))->setChecked(true);
    // A command of the user's, as a menu's: never inside another's DoEvents (see CommandGate.h).
    connect(tlbMain, &QToolBar::actionTriggered, this, [this](QAction* button) {
        const QString key = button->objectName();
        const bool toggle = key == QLatin1String("Kabaa") || key == QLatin1String("Calendar");
        runtime::RunCommand(
            QStringLiteral("toolbar ") + key,
            [self = QPointer<frmTallix>(this), pressed = QPointer<QAction>(button)] {
                if (self && pressed)
                    self->tlbMain_ButtonClick(pressed);
            },
            toggle ? runtime::Repeat::Toggle : runtime::Repeat::Once);
    });
    tlbMain->setGeometry(0, 0, width(), tlbMain->sizeHint().height());

    imgKabaa = new Image(this);
    imgKabaa->setObjectName(QStringLiteral("imgKabaa"));
    imgKabaa->SetStretch(true);
    // The picture starts 8 pixels below the toolbar's height, so this line depends on the geometry
    // set just above.
    imgKabaa->setGeometry(8, tlbMain->height() + 8, 160, 120);
    connect(imgKabaa, &Image::MouseUp, this, &frmTallix::imgKabaa_MouseUp);

    mPopupSys = new QMenu(QStringLiteral("&SysTray"), this);
    mPopupSys->setObjectName(QStringLiteral("mPopupSys"));
    mnuMuteAll = mPopupSys->addAction(QStringLiteral("&Mute All"));
    mnuMuteAll->setObjectName(QStringLiteral("mnuMuteAll"));
    mnuMuteAll->setCheckable(true);
    mnuMuteAll->setChecked(gMuteAll != 0);
    // The check follows the mute state, which the click handler changes; a second click while
    // the first still waits takes it back.
    runtime::OnCommand(mnuMuteAll, this, &frmTallix::mnuMuteAll_Click, runtime::Repeat::Toggle);

    // Fills the tray icon record with its size, owning window, icon id and callback message.
    gTrayIconData.cbSize = sizeof(NOTIFYICONDATA);
    gTrayIconData.hWnd = hWnd();
    gTrayIconData.uID = kTrayIconId;
    gTrayIconData.uCallbackMessage = kTrayCallbackMessage;
}

// Searches the toolbar's actions by object name and returns the first match. It returns nullptr
// when no toolbar exists or no action has that name.
QAction* frmTallix::tlbMainButton(const QString& key) const {
    if (!tlbMain)
        return nullptr;
    for (QAction* button : tlbMain->actions())
        if (button->objectName() == key)
            return button;
    return nullptr;
}

void frmTallix::mnuMuteAll_Click() {
    // Any nonzero gMuteAll counts as muted and is switched to 0; zero is switched to 1. A false
    // result from SetMuteAll is reported as the MuteAll setting not being saved.
    if (!SetMuteAll(gMuteAll == 0 ? 1 : 0))
        ReportUnsavedSetting(QStringLiteral("MuteAll"));
}

void frmTallix::imgKabaa_MouseUp(int Button, int Shift, float X, float Y) {
    if (Button != vbLeftButton || !imgKabaa)
        return;
    switch (gImageType) {
    case 0:
    case 1:
        // A click shows another built-in picture, even when one was chosen.
        if (!ShowBuiltInKabaa(*imgKabaa, Random(1, kBuiltInKabaaPictures)))
            Err.Clear();
        break;
    case 3:
        // Type 3 picks a random picture from the user's folder instead.
        PickRandomImageFromFolder(gCustomImageFolder, *imgKabaa);
        break;
    default:
        break; // one fixed picture file
    }
}
