/*
 * Shows a Kaaba picture in the main window's image control according to gImageType: a numbered
 * picture from the main window's image list, the one custom file gCustomImage, or a random picture
 * file from gCustomImageFolder. Whenever the chosen picture cannot be had, a random built-in
 * picture is tried instead. FolderLister lends the main window's file list box for the folder
 * search, or a list box of its own when there is no main window yet. Each entry point ends with
 * Err.Clear, so a failed load leaves no error behind for its caller.
 */
#include "kaaba.h"

#include "mainwindow/frmTallix.h"
#include "runtime/ErrObject.h"
#include "runtime/FileListBox.h"
#include "runtime/ImageControl.h"
#include "runtime/ResStrings.h"
#include "runtime/VBMath.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The picture with the name a screen reader gives it: the Kaaba for the built-in pictures, the
// file's name for a picture of the user's.
void showPicture(Image& img, const StdPicture& picture, const QString& file = QString()) {
    // The picture is set first and the accessible name follows it. An empty file name takes
    // resource string 628; a file takes its name without the last suffix, so "/p/dome.old.jpg"
    // gives "dome.old".
    img.SetPicture(picture);
    img.setAccessibleName(file.isEmpty() ? LoadResString(628) : QFileInfo(file).completeBaseName());
}

void showRandomBuiltIn(Image& img) {
    // Built-in pictures are numbered from 1 to kBuiltInKabaaPictures. When that picture cannot be
    // shown, nothing changes, and the result is dropped.
    ShowBuiltInKabaa(img, Random(1, kBuiltInKabaaPictures));
}

} // namespace

std::int16_t Random(std::int16_t iLower, std::int16_t iUpper) {
    // The count is worked out in int so that iUpper - iLower + 1 cannot overflow. Random(-32768,
    // 32767) gives 65536, beyond the int16 range, and returns iLower. Random(1, 6) with r = 0.5
    // gives floor(6 * 0.5 + 1) = 4.
    const int count = int(iUpper) - int(iLower) + 1;
    if (count > std::numeric_limits<std::int16_t>::max() ||
        count < std::numeric_limits<std::int16_t>::min())
        return iLower;
    // In double precision count * r stays below count (r < 1 has 24 bits), so the result never
    // runs past iUpper.
    const double r = Rnd();
    return static_cast<std::int16_t>(std::floor(count * r + iLower));
}

QString TrimBlanks(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    // Only the space character is trimmed, and tabs stay. An all-blank string ends with first ==
    // last and gives an empty string.
    while (first < last && s.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

std::int16_t LastListIndex(const FileListBox& lister) {
    // ListCount() - 1 is -1 for an empty list, so callers test for an empty list first. A list of
    // more than 32768 entries is clamped, and its later entries are never picked.
    return static_cast<std::int16_t>(
        std::min(lister.ListCount() - 1, int(std::numeric_limits<std::int16_t>::max())));
}

FileListBox& FolderLister() {
    // The main window's list is used once that window exists. Before then, a static list box
    // serves every call.
    if (frmTallix* window = MainWindow())
        return window->flbMain;
    static FileListBox own;
    return own;
}

bool ShowBuiltInKabaa(Image& img, std::int16_t iImage) {
    frmTallix* window = MainWindow();
    if (!window)
        return false;
    const ListImage image = window->imgKabaaList.ListImages(iImage);
    // An index with no picture gives false, so the caller can fall back to a random built-in
    // picture.
    if (image.Picture.isNull())
        return false;
    showPicture(img, image.Picture);
    return true;
}

void RefreshKabaaImage(std::int16_t iImage) {
    frmTallix* window = MainWindow();
    if (!window || !window->imgKabaa)
        return;
    Image& img = *window->imgKabaa;
    // Type 1 shows built-in picture iImage, 2 the custom file, and 3 a random file from the custom
    // folder. Any other value shows a random built-in picture.
    switch (gImageType) {
    case 1:
        if (!ShowBuiltInKabaa(img, iImage))
            showRandomBuiltIn(img);
        break;
    case 2: {
        const StdPicture picture = LoadPicture(gCustomImage);
        if (picture.isNull())
            showRandomBuiltIn(img);
        else
            showPicture(img, picture, gCustomImage);
        break;
    }
    case 3:
        PickRandomImageFromFolder(gCustomImageFolder, img);
        break;
    default:
        showRandomBuiltIn(img);
        break;
    }
    Err.Clear();
}

void PickRandomImageFromFolder(const QString& sFolder, Image& img) {
    FileListBox& lister = FolderLister();
    // The pattern is set before the path, so the listing counts only files that match it.
    lister.SetPattern(QString::fromLatin1(kPictureFilePatterns));
    const QString folder = TrimBlanks(sFolder);
    // A blank folder, a path that cannot be set, or a folder holding no matching file falls back
    // to a random built-in picture.
    if (folder.isEmpty() || !lister.SetPath(sFolder) || lister.ListCount() == 0) {
        showRandomBuiltIn(img);
        Err.Clear();
        return;
    }
    // Picks an index from 0 to the last listed entry.
    const std::int16_t i = Random(0, LastListIndex(lister));
    // The name as listed: a name that begins with a blank is still that file's name.
    const QString file = QDir(lister.Path()).filePath(lister.List(i));
    const StdPicture picture = LoadPicture(file);
    if (picture.isNull())
        showRandomBuiltIn(img);
    else
        showPicture(img, picture, file);
    Err.Clear();
}
