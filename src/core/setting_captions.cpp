/*
 * Turns a stored setting's key into the caption a user knows it by, built from resource strings:
 * the frame caption, the control caption and the place that shows them, as "frame: control
 * (place)". Keys of the numbered families are decoded first by a pattern. Then the fixed kEntries
 * table is searched, and SelectedTab is handled on its own; any other key is returned unchanged.
 * Every resource caption passes through plain, which drops mnemonic marks, padding and a trailing
 * colon.
 */
#include "setting_captions.h"

#include "runtime/ResStrings.h"

#include <QRegularExpression>
#include <array>

namespace {

enum class Place { Preferences, PrayerSettings, OptionsMenu, TrayMenu, MainWindow };

// A caption as it reads: without its mnemonic marks, its trailing colon or its padding.
QString plain(QString text) {
    // A doubled ampersand stands for a literal one. It is parked as \x01 so that removing the
    // mnemonic marks spares it, then put back: "Sa&ve && E&xit:" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    text = text.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

QString res(int id) {
    return plain(LoadResString(id));
}

QString placeName(Place place) {
    const auto dialog = [](int titleId) {
        QString title = LoadResString(titleId);
        // A dialog title that begins with resource 0 followed by " - " loses that prefix. If
        // resource 0 is "X", the title "X - Name" gives "Name"; any other title is kept whole.
        const QString prefix = LoadResString(0) + QStringLiteral(" - ");
        return title.startsWith(prefix) ? title.mid(prefix.size()) : title;
    };
    switch (place) {
    case Place::Preferences:
        return dialog(272);
    case Place::PrayerSettings:
        return dialog(226);
    case Place::OptionsMenu:
        return res(61) + QStringLiteral(" menu");
    case Place::TrayMenu:
        return QStringLiteral("tray menu");
    case Place::MainWindow:
        break;
    }
    return QStringLiteral("main window");
}

QString caption(const QString& frame, const QString& control, Place place) {
    // Either part may be empty, and then the other stands alone. With both, the frame comes first,
    // as "Frame: Control". With neither, only " (place)" is left.
    const QString name = frame.isEmpty()     ? control
                         : control.isEmpty() ? frame
                                             : frame + QStringLiteral(": ") + control;
    return name + QStringLiteral(" (") + placeName(place) + u')';
}

QString caption(int frame, int control, Place place) {
    // Resource id 0 means the part is absent, so it is never loaded.
    return caption(frame ? res(frame) : QString(), control ? res(control) : QString(), place);
}

// The sound slots of the Preferences: the five athans, the start-up and the reminder, each in
// a frame of its own; slot 5 is the start-up's sura, slot 8 the reminder's.
QString soundSlot(const QString& family, int slot) {
    // Indexed by slot 0 to 8; the caller keeps n at most 8. Slots 5 and 6 share a frame, as do 7
    // and 8. A 0 in custom means the slot has no custom-file control.
    constexpr std::array<int, 9> frames = {350, 349, 344, 354, 353, 345, 345, 459, 459};
    constexpr std::array<int, 9> selected = {363, 363, 363, 363, 363, 368, 366, 366, 368};
    constexpr std::array<int, 9> custom = {364, 364, 364, 364, 364, 0, 367, 454, 0};
    const int frame = frames[std::size_t(slot)];
    if (family == QLatin1String("AudioType"))
        return caption(frame, 0, Place::Preferences);
    if (family == QLatin1String("SelectedSound"))
        return caption(frame, selected[std::size_t(slot)], Place::Preferences);
    if (family == QLatin1String("CustomSound") && custom[std::size_t(slot)])
        return caption(frame, custom[std::size_t(slot)], Place::Preferences);
    // Every other case lands here: CustomSoundFolder, and CustomSound for a slot whose custom
    // entry is 0 (slots 5 and 8).
    return caption(frame, 411, Place::Preferences); // CustomSoundFolder
}

// A key of a numbered family (AudioType1, MinuteAdjust3...), empty when it is none.
QString numbered(const QString& key) {
    static const QRegularExpression pattern(
        QStringLiteral("^(AudioType|SelectedSound|CustomSoundFolder|CustomSound|MinuteAdjust|"
                       "ReminderBefore|ReminderAfter)([0-9])$"));
    // The pattern takes exactly one digit after the family name. AudioType10 therefore does not
    // match; it falls through to the table and then comes back as the key itself.
    const QRegularExpressionMatch m = pattern.match(key);
    if (!m.hasMatch())
        return QString();
    const QString family = m.captured(1);
    const int n = m.captured(2).toInt();
    // Prayers 1 to 6 map to controls 442 to 447, so MinuteAdjust3 gives control 444. MinuteAdjust0
    // and higher digits return empty and end up as the raw key.
    if (family == QLatin1String("MinuteAdjust") && n >= 1 && n <= 6)
        return caption(440, 441 + n, Place::PrayerSettings);
    // The reminder frames are fixed English text, not resource strings. The control caption still
    // comes from resource 502 + n.
    if (family.startsWith(QLatin1String("Reminder")) && n >= 1 && n <= 6)
        return caption(family == QLatin1String("ReminderBefore")
                           ? QStringLiteral("Reminder Before (Minutes)")
                           : QStringLiteral("Reminder After (Minutes)"),
                       res(502 + n), Place::Preferences);
    // Sound and AudioType keys with the digit 9 are refused here, because the arrays in soundSlot
    // end at slot 8.
    if (family.contains(QLatin1String("Sound")) || family == QLatin1String("AudioType"))
        return n <= 8 ? soundSlot(family, n) : QString();
    return QString();
}

// One row of the fixed lookup table: where the control sits, and the resource ids of its frame and
// control captions.
struct Entry {
    const char* key;
    Place place;
    int frame; // 0: none
    // As with frame, 0 means no control caption.
    int control;
};

// Short aliases keep the table rows on one line.
constexpr Place P = Place::Preferences;
constexpr Place S = Place::PrayerSettings;
constexpr Place W = Place::MainWindow;

// Searched in order by exact, case-sensitive key. Keys that numbered accepts never reach it,
// because numbered is tried first.
const Entry kEntries[] = {
    {"MuteAll", Place::TrayMenu, 0, 60},
    {"ImageType", P, 352, 0},
    {"SelectedImage", P, 352, 372},
    {"CustomImage", P, 352, 373},
    {"CustomImageFolder", P, 352, 417},
    {"ColorType", P, 346, 0},
    {"ColorFace", P, 357, 359},
    {"ColorFaceHighlight", P, 351, 359},
    {"ColorHands", P, 357, 360},
    {"ColorHandsHighlight", P, 351, 360},
    {"ColorSeconds", P, 357, 361},
    {"ColorSecondsHighlight", P, 351, 361},
    {"DisplayBalloonTips", P, 342, 309},
    {"DisplayMainScreen", P, 342, 311},
    {"FlashTrayIcon", P, 342, 313},
    {"DisplayBalloonTipsReminder", P, 460, 462},
    {"DisplayMainScreenReminder", P, 460, 464},
    {"FlashTrayIconReminder", P, 460, 466},
    {"HideWhenMinimized", Place::OptionsMenu, 0, 31},
    {"AlwaysOnTop", Place::OptionsMenu, 0, 16},
    {"LaunchOnStartup", Place::OptionsMenu, 0, 34},
    {"LaunchMinimized", Place::OptionsMenu, 0, 33},
    {"SecurityType", P, 355, 0},
    {"ActivateDDEServer", P, 0, 305},
    {"DDEAdviseRate", P, 0, 358},
    {"TimeZone", S, 0, 240},
    {"Country", S, 0, 230},
    {"CityName", S, 0, 228},
    {"Province", S, 0, 239},
    {"CountryIndex", S, 0, 229},
    {"CityIndex", S, 0, 227},
    {"Latitude", S, 0, 236},
    {"Longitude", S, 0, 237},
    {"CalculationMethod", S, 215, 0},
    {"JuristicMethod", S, 219, 0},
    {"FajrDegrees", S, 213, 232},
    {"IshaDegrees", S, 213, 234},
    {"FajrDegreesDifference", S, 214, 233},
    {"IshaMinutes", S, 214, 235},
    {"MaghribMinutes", S, 223, 0},
    {"DhuhrMinutes", S, 218, 0},
    {"MinuteAdjustActive", S, 0, 440},
    {"Rounding", S, 224, 0},
    {"DaylightSavings", S, 217, 0},
    {"DaylightSavingsTime", S, 217, 252},
    {"DisplayKabaa", W, 0, 88},
    {"DisplayHijraa", W, 0, 90},
    {"DisplaySplashScreen", P, 0, 315},
    {"ProgressBarSegment", W, 0, 3},
    {"CoordinateSystem", W, 0, 10},
    {"SliderTickStyle", W, 0, 390},
};

} // namespace

QString SettingCaption(const QString& key) {
    if (const QString name = numbered(key); !name.isEmpty())
        return name;
    for (const Entry& e : kEntries)
        if (key == QLatin1String(e.key))
            return caption(e.frame, e.control, e.place);
    // SelectedTab is one control whose caption joins three resource captions with slashes, placed
    // in the main window.
    if (key == QLatin1String("SelectedTab"))
        return caption(QString(), QStringList{res(85), res(86), res(87)}.join(u'/'), W);
    // A key that nothing above knows is returned unchanged, so an unknown key still shows
    // something.
    return key;
}
