// The volume display of the status area and the commands that depend on the session.
#include "frmTallix.h"

#include "core/mAPI.h"
#include "core/mMain.h"
#include "core/settings.h"
#include "mVolume.h"
#include "runtime/Accessible.h"
#include "runtime/Contrast.h"
#include "runtime/Mouse.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace {

// The speaker of the volume panel, crossed out when muted: dark grey, or as much lighter as a
// dark status bar needs to show it.
StdPicture speakerPicture(bool muted) {
    const QColor ink = StandOut(QColor(60, 60, 60),
                                QGuiApplication::palette().color(QPalette::Window), kGlyphStep);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(2, 6);
    body.lineTo(5, 6);
    body.lineTo(9, 2);
    body.lineTo(9, 14);
    body.lineTo(5, 10);
    body.lineTo(2, 10);
    body.closeSubpath();
    p.fillPath(body, ink);
    if (muted) {
        p.setPen(QPen(QColor(200, 0, 0), 1.8));
        p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
    } else {
        p.setPen(QPen(ink, 1.2));
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
    }
    return StdPicture(pixmap);
}

// A click on the speaker opens the desktop's mixer; without one the tip says why it cannot.
QString speakerTip(const QString& text) {
    if (!VolumeControlProgram().isEmpty())
        return text;
    return text + QStringLiteral("\r\n(no volume settings program is installed, such as "
                                 "pavucontrol)");
}

// "Volume unknown ...": the tip of a level that cannot be read.
QString volumeUnknownText(const QString& volume) {
    return volume + QStringLiteral(" unknown (the sound output does not answer)");
}

// The speaker and the slider from the keyboard: Space on either mutes or unmutes the line (as
// a right click on the speaker does), Return on the speaker opens the desktop's volume settings
// (as a left click does); the slider's own keys move the volume, on the speaker too (a screen
// reader tells the speaker as the volume's slider).
class VolumeKeys : public QObject {
public:
    explicit VolumeKeys(frmTallix* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const bool speaker = watched == window_->picVolume;
        switch (key->key()) {
        case Qt::Key_Space:
            if (!key->isAutoRepeat())
                window_->picVolume_MouseUp(vbRightButton);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!speaker)
                return false;
            if (!key->isAutoRepeat())
                window_->picVolume_MouseUp(vbLeftButton);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!speaker || !window_->sldVolume->isEnabled())
                return false;
            QCoreApplication::sendEvent(window_->sldVolume, event);
            return true;
        default:
            return false;
        }
    }

private:
    frmTallix* window_;
};

int percentOf(LONG value, LONG maximum) {
    return int(std::nearbyint(double(value) * 100.0 / double(maximum)));
}

} // namespace

void frmTallix::createVolumeControls() {
    picVolume = new Image(this);
    picVolume->setObjectName(QStringLiteral("picVolume"));
    connect(picVolume, &Image::MouseUp, this,
            [this](int Button, int, float, float) { picVolume_MouseUp(Button); });
    sldVolume = new QSlider(Qt::Horizontal, this);
    sldVolume->setObjectName(QStringLiteral("sldVolume"));
    sldVolume->setRange(0, 100);
    sldVolume->setPageStep(10);
    sldVolume->setTickInterval(10);
    sldVolume->resize(100, 20);
    connect(sldVolume, &QSlider::valueChanged, this, [this] { sldVolume_Scroll(); });
    // Told as the slider whose value it shows, its keys as its actions.
    runtime::DescribeAsSlider(
        picVolume, sldVolume, [this] { picVolume_MouseUp(vbRightButton); },
        [this] { picVolume_MouseUp(vbLeftButton); });
    drawSpeakers();
    picVolume->resize(16, 16);
    // Both within reach of Tab (and of F6), neither taking the focus from a click.
    picVolume->setFocusPolicy(Qt::TabFocus);
    picVolume->setAlignment(Qt::AlignCenter);
    sldVolume->setFocusPolicy(Qt::TabFocus);
    auto* keys = new VolumeKeys(this);
    picVolume->installEventFilter(keys);
    sldVolume->installEventFilter(keys);
}

void frmTallix::drawSpeakers() {
    imgIconVolume[0] = speakerPicture(false);
    imgIconVolume[1] = speakerPicture(true);
    if (picVolume)
        picVolume->SetPicture(imgIconVolume[LastMuted ? 1 : 0]);
}

void frmTallix::StartVolume() {
    VolumeAvailable = true;
    if (!MixerPresent() || !OpenMixer() || !GetMixerCaps() ||
        !GetMixerControl(gMixerHandle, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                         MIXERCONTROL_CONTROLTYPE_VOLUME, gVolumeControl)) {
        HideVolumePanel();
        return;
    }
    VolumeMax = gVolumeControl.lMaximum > 0 ? gVolumeControl.lMaximum : 65535;
    // A state no refresh leaves behind: the first one writes the picture and both tips.
    LastMuted = true;
    LastVolumeKnown = false;
    // A screen reader names the slider by what it sets, the speaker by the state it shows.
    sldVolume->setAccessibleName(sVolumeText);
    RefreshVolume();
}

void frmTallix::RefreshVolume() {
    if (!VolumeAvailable)
        return;
    // A level that cannot be read (the sound server restarting, the card gone) is unknown, not
    // 0 %: the slider stays where it was, greyed, and its tip says so, until the output answers
    // again.
    const LONG level = GetControlValue(gMixerHandle, gVolumeControl);
    const bool known = level >= 0;
    if (known && percentOf(level, VolumeMax) != sldVolume->value()) {
        {
            const QSignalBlocker quiet(sldVolume);
            sldVolume->setValue(percentOf(level, VolumeMax));
        }
        runtime::TellValue(picVolume); // a change made elsewhere is heard on the speaker too
    }
    sldVolume->setEnabled(known);
    const bool muted = known && IsMuteKnown() && IsMuted();
    if (muted != LastMuted || known != LastVolumeKnown) {
        LastMuted = muted;
        LastVolumeKnown = known;
        const QString shown = !known    ? volumeUnknownText(sVolumeText)
                              : LastMuted ? sVolumeText + QLatin1Char(' ') + sMutedText
                                          : sVolumeText;
        picVolume->SetPicture(imgIconVolume[LastMuted ? 1 : 0]);
        SetControlToolTip(ttMain, picVolume, speakerTip(shown));
        picVolume->setAccessibleName(shown);
    }
    const QString percent =
        sVolumeText + QLatin1Char(' ') + QString::number(sldVolume->value()) + QLatin1Char('%');
    SetControlToolTip(ttMain, sldVolume,
                      !known      ? volumeUnknownText(sVolumeText)
                      : LastMuted ? percent + QLatin1Char(' ') + sMutedText
                                  : percent);
}

void frmTallix::HideVolumePanel() {
    picVolume->hide();
    sldVolume->hide();
    VolumeAvailable = false;
    SetObjectsToStatusBar();
}

void frmTallix::picVolume_MouseUp(int Button) {
    if (Button == vbRightButton) {
        // An unknown state is taken as sound on: the click then mutes.
        SetMute(!IsMuted());
        RefreshVolume();
    } else if (Button == vbLeftButton) {
        ShowVolumeControl();
    }
}

void frmTallix::sldVolume_Scroll() {
    if (!VolumeAvailable)
        return;
    SetControlValue(gMixerHandle, gVolumeControl,
                    LONG(std::nearbyint(double(sldVolume->value()) * VolumeMax / 100.0)));
}

void frmTallix::EnablePrayNow() {
    const bool s = IsScreenSaverActive();
    // The commands by their names, wherever the menus and the toolbar put them.
    for (QAction* action : findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name == QLatin1String("mnuScreenSaver") || name == QLatin1String("ScreenSaver")) {
            action->setEnabled(s);
        } else if (name == QLatin1String("mnuPrayNow")) {
            if (gPlatformId == 1)
                action->setEnabled(s);
            else if (gSecurityType == 0)
                action->setEnabled(true);
            else if (gSecurityType == 1)
                action->setEnabled(s);
        }
    }
}

void frmTallix::SetObjectsToStatusBar() {
    if (!staMain || !picVolume || !sldVolume || !picNextPrayerIn[1] || !picLocation)
        return;
    // The volume panel sits between the location and the countdown bar; without a mixer the
    // location keeps its room.
    constexpr int kPanel = 110;
    if (picVolume->parentWidget() != staMain) {
        picVolume->setParent(staMain);
        sldVolume->setParent(staMain);
    }
    const int h = staMain->height();
    const QRect bar = picNextPrayerIn[1]->geometry();
    const int left = bar.left() - 6 - kPanel;
    // The speaker with room round it for its focus frame.
    picVolume->setGeometry(left - 3, (h - 20) / 2, 20, 20);
    sldVolume->setGeometry(left + 17, 1, kPanel - 18, h - 2);
    picVolume->setVisible(VolumeAvailable);
    sldVolume->setVisible(VolumeAvailable);
    const int locationRight = VolumeAvailable ? left - 4 : bar.left() - 4;
    picLocation->resize(std::max(0, locationRight - picLocation->x()), picLocation->height());
    if (lblLocation)
        lblLocation->resize(std::max(0, picLocation->width() - lblLocation->x()),
                            lblLocation->height());
}
