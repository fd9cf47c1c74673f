#include "Interaction.h"

#include "App.h"
#include "CommandGate.h"
#include "Form.h"
#include "platform/paths.h"
#include "platform/window.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {
runtime::MsgBoxAnswerer gAnswerer;

struct HeldMessage {
    QString prompt;
    int buttons;
    QString title;
};
bool gHolding = false;
QList<HeldMessage> gHeld;
// The boxes waiting for an answer now, innermost last.
QList<QMessageBox*> gOpenBoxes;

bool shown(const QWidget* w) {
    return w && w->isVisible() && !w->isMinimized();
}

// The window that asks: the modal window up (a dialog, or a question before this one), else
// the active window, else the first form on the screen; nullptr when none is shown.
QWidget* askingWindow() {
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (shown(w))
            return w->window();
    for (Form* f : Forms())
        if (shown(f))
            return f;
    return nullptr;
}
} // namespace

namespace runtime {
void SetMsgBoxAnswerer(MsgBoxAnswerer answerer) {
    gAnswerer = std::move(answerer);
}

void HoldMessages(bool hold) {
    gHolding = hold;
    if (hold || gHeld.isEmpty())
        return;
    // Shown from the running event loop: each box's own loop runs the clock, the athan and
    // the data server while it waits, and the next box opens when this one is answered.
    QTimer::singleShot(0, [] {
        // A program ending meanwhile (its last form unloaded) tells the rest no more.
        while (!gHolding && !gHeld.isEmpty() && !Forms().isEmpty()) {
            const HeldMessage m = gHeld.takeFirst();
            MsgBox(m.prompt, m.buttons, m.title);
        }
    });
}
} // namespace runtime

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    const QString caption = title.isEmpty() ? App.Title : title;
    if (gHolding && (buttons & 0x7) == vbOKOnly) {
        gHeld.append({prompt, buttons, caption});
        return vbOK;
    }
    if (gAnswerer)
        return gAnswerer(prompt, buttons, caption);
    // The same message while it is still up tells nothing new: the box comes forward instead
    // (a command given again and again while it fails opens one box).
    if ((buttons & 0x7) == vbOKOnly)
        for (QMessageBox* open : std::as_const(gOpenBoxes))
            if (open->text() == prompt && open->windowTitle() == caption) {
                open->raise();
                open->activateWindow();
                return vbOK;
            }
    // Owned by the window that asks, the box stays above it; above windows kept on top, it is
    // kept on top too, and it takes the focus as it opens.
    QWidget* owner = askingWindow();
    QMessageBox box(owner);
    KeepAboveOwner(&box, owner);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.setWindowTitle(caption);
    box.setText(prompt);
    switch (buttons & 0x70) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QPushButton* second = nullptr;
    // A box closed without an answer (its window unloaded) answers as its last button does.
    int unanswered = vbOK;
    switch (buttons & 0x7) {
    case vbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        second = qobject_cast<QPushButton*>(box.button(QMessageBox::Cancel));
        unanswered = vbCancel;
        break;
    case vbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        second = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
        unanswered = vbNo;
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    if ((buttons & vbDefaultButton2) && second)
        box.setDefaultButton(second);
    {
        // The user's commands run again while the box waits for an answer.
        const runtime::CommandTurn turn;
        gOpenBoxes.append(&box);
        box.exec();
        gOpenBoxes.removeOne(&box);
    }
    switch (box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton) {
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    case QMessageBox::Ok:
        return vbOK;
    default:
        return unanswered;
    }
}

void DoEvents() {
    if (!QCoreApplication::instance())
        return;
    // Whatever handler calls it, a command of the user's that comes meanwhile runs after it.
    const runtime::CommandHold hold;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void End(int exitCode) {
    std::fflush(nullptr);
    // No exit handler runs: what the window layer published goes now.
    platform::RemoveWindowFiles();
    platform::RemoveQtRuntimeFolderIfMade();
    platform::RemoveSoundServerRuntimeFolderIfMade();
    std::_Exit(exitCode);
}
