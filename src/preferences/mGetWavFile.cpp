#include "mGetWavFile.h"

#include "core/audio.h"
#include "dialogs.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "runtime/ResStrings.h"
#include "runtime/StandardIcon.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace {

QString sPreviewFile;
// The sound-file dialog while it is open.
QPointer<QFileDialog> gOpenDialog;

// The file the dialog names now, as its Open button would take it: the name typed into "File
// name:" (the list highlights it), else the row selected; "" when it names none.
QString namedFile(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// The strip under the dialog's own controls: "Preview:" and the Play and Stop buttons.
void addPreviewStrip(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* strip = new QWidget(&dialog);
    strip->setObjectName(QStringLiteral("PreviewStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(LoadResString(268), strip);
    label->setObjectName(QStringLiteral("hPreviewLabel"));
    auto* play = new QPushButton(strip);
    play->setObjectName(QStringLiteral("hPlayButton"));
    play->setIcon(StandardGlyph(QStyle::SP_MediaPlay));
    play->setToolTip(QStringLiteral("Play"));
    play->setAccessibleName(QStringLiteral("Play"));
    auto* stop = new QPushButton(strip);
    stop->setObjectName(QStringLiteral("hStopButton"));
    stop->setIcon(StandardGlyph(QStyle::SP_MediaStop));
    stop->setToolTip(QStringLiteral("Stop"));
    stop->setAccessibleName(QStringLiteral("Stop"));
    // Both are in the dialog's Tab ring, after its own controls; a click leaves the focus in
    // the file list, where the selection that Play plays is made. With the focus, Space or
    // Return presses the button (not the dialog's Open).
    for (QPushButton* button : {play, stop}) {
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(true);
        button->setFixedSize(26, 24);
    }
    label->setBuddy(play);
    row->addWidget(label);
    row->addWidget(play);
    row->addWidget(stop);
    row->addStretch(1);
    grid->addWidget(strip, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(play, &QPushButton::clicked, &dialog, [] { PlayWave(); });
    QObject::connect(stop, &QPushButton::clicked, &dialog, [] { StopWave(); });
}

} // namespace

QString PreviewFile() {
    return sPreviewFile;
}

void PlayWave() {
    // What the dialog names now: a name typed into its box highlights its row without making it
    // the current item, so the last current item is only what it names when it names nothing
    // else.
    const QString named = gOpenDialog ? namedFile(*gOpenDialog) : QString();
    if (!named.isEmpty())
        sPreviewFile = named;
    if (sPreviewFile.isEmpty() || !QFileInfo(sPreviewFile).isFile())
        return; // a folder, or nothing selected yet, plays nothing
    PlayPreview([] { PlaySoundA(sPreviewFile, 0, kFilePlayFlags); });
}

void StopWave() {
    StopPreviewSound();
}

QString GetWavFile(HWND hWndOwner, const QString& sFilter, const QString& sInitDir,
                   const QString& sFileName, const QString& sTitle) {
    // Each opening starts without a selection: Play plays nothing of an earlier opening.
    sPreviewFile.clear();
    QFileDialog dialog(platform::WidgetOfWindow(hWndOwner), sTitle);
    // Our own dialog, not the desktop's: only ours can carry the preview strip.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFiltersOf(sFilter));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setDirectory(DialogFolderFor(sInitDir));
    if (!sFileName.isEmpty())
        dialog.selectFile(sFileName);
    addPreviewStrip(dialog);
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [](const QString& path) {
        sPreviewFile = path;
        StopWave();
    });

    gOpenDialog = &dialog;
    const int result = RunFileDialog(dialog);
    gOpenDialog = nullptr;
    StopWave();
    if (result != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
