/*
 * Keeps every stored setting in a global variable and describes each one in a catalogue entry: its
 * stored name, how its text converts, a pointer to its variable, its default and its range test.
 * LoadOrResetSettings is the start-up entry. LoadSettings reads every value, writes the defaults
 * of the unusable ones in one change and reads them back, and reportStoreTrouble then tells the
 * user. When the read-back fails, ResetSettings backs up the file and rewrites every default in
 * resetOrder. gLoading holds back ReportUnsavedSettings while a load or reset writes, and gTold
 * keeps each store problem to a single message.
 */
#include "settings.h"

#include "mAPI.h"
#include "mMain.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "runtime/App.h"
#include "runtime/Convert.h"
#include "runtime/ErrObject.h"
#include "runtime/Interaction.h"
#include "setting_captions.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include <vector>

std::int16_t gStartTab = 0;
// Indexed by sound slot. The catalogue fills AudioType, CustomSound and CustomSoundFolder for
// slots 0 to 4 and 6 to 7. Slots 5 and 8 have only a SelectedSound, which is why this array has
// nine entries and the others eight.
std::int16_t gAudioType[8] = {};
std::int16_t gSelectedSound[9] = {};
QString gCustomSound[8];
QString gCustomSoundFolder[8];
std::int16_t gMuteAll = 0;
std::int16_t gImageType = 0;
std::int16_t gSelectedImage = 0;
QString gCustomImage;
QString gCustomImageFolder;
std::int16_t gColorType = 0;
std::int32_t gColorFace = 0;
std::int32_t gColorFaceHighlight = 0;
std::int32_t gColorHands = 0;
std::int32_t gColorHandsHighlight = 0;
std::int32_t gColorSeconds = 0;
std::int32_t gColorSecondsHighlight = 0;
std::int16_t gDisplayBalloonTips = 0;
std::int16_t gDisplayMainScreen = 0;
std::int16_t gFlashTrayIcon = 0;
std::int16_t gDisplayBalloonTipsReminder = 0;
std::int16_t gDisplayMainScreenReminder = 0;
std::int16_t gFlashTrayIconReminder = 0;
std::int16_t gHideWhenMinimized = 0;
std::int16_t gAlwaysOnTop = 0;
std::int16_t gLaunchOnStartup = 0;
std::int16_t gLaunchMinimized = 0;
std::int16_t gReadBismillahOnLaunch = 0;
std::int16_t gSecurityType = 0;
std::int16_t gActivateDDEServer = 0;
std::int16_t gDDEAdviseRate = 0;
std::int16_t gTimeZone = 0;
QString gCountry;
QString gCityName;
QString gProvince;
std::int16_t gCountryIndex = 0;
std::int16_t gCityIndex = 0;
double gLatitude = 0;
double gLongitude = 0;
std::int16_t gCalcMethod = 0;
std::int16_t gJuristicMethod = 0;
std::int16_t gFajrDegrees = 0;
std::int16_t gIshaDegrees = 0;
std::int16_t gFajrDegreesDifference = 0;
std::int16_t gIshaMinutes = 0;
std::int16_t gMaghribMinutes = 0;
std::int16_t gDhuhrMinutes = 0;
std::int16_t gMinuteAdjustActive = 0;
// Indexed by prayer, 1 to 6. The catalogue never reads or writes entry 0.
std::int16_t gMinuteAdjust[7] = {};
std::int16_t gReminderBefore[7] = {};
std::int16_t gReminderAfter[7] = {};
std::int16_t gRounding = 0;
std::int16_t gSelectedTab = 0;
std::int16_t gDaylightSavingsTime = 0;
std::int16_t gDaylightSavings = 0;
std::int16_t gDisplayKabaa = 0;
std::int16_t gDisplayHijraa = 0;
std::int16_t gDisplaySplashScreen = 0;
std::int16_t gProgressBarSegment = 0;
std::int16_t gCoordinateSystem = 0;
std::int16_t gSliderTickStyle = 0;

namespace {

// Says how the stored text converts and how variable is cast. Colour is a 32-bit integer, and
// TrimmedText drops surrounding blanks on load.
enum class Kind { Int16, Colour, Coordinate, Text, TrimmedText };
// The test that inRange applies to the numeric kinds. Colour and text kinds are never
// range-tested.
enum class Range { None, Inclusive, ListPosition, Exclusive, SecurityType, TimeZone };

// One catalogue entry. variable points at the global the loader fills, and kind decides how it is
// cast, so each factory below pairs a kind with the matching pointer type. low and high matter
// only for Inclusive and Exclusive.
struct Setting {
    QString name;
    Kind kind;
    void* variable;
    double defaultNumber;
    QString defaultText;
    Range range;
    double low;
    double high;
};

Setting number(const QString& name, std::int16_t* v, int def, int low, int high) {
    // Inclusive allows both bounds, for example 0 to 1 for an on/off value.
    return {name, Kind::Int16, v, double(def), {}, Range::Inclusive, double(low), double(high)};
}
Setting colour(const QString& name, std::int32_t* v, std::uint32_t def) {
    // The unsigned default is taken as a signed 32-bit value, so 0x80000005u becomes -2147483643.
    // defaultText writes that negative number, and CLng reads it back.
    return {name, Kind::Colour, v, double(static_cast<std::int32_t>(def)), {}, Range::None, 0, 0};
}
Setting text(const QString& name, QString* v, const QString& def = {}, bool trimmed = false) {
    return {name, trimmed ? Kind::TrimmedText : Kind::Text, v, 0, def, Range::None, 0, 0};
}
Setting index(const QString& name, std::int16_t* v, int def) {
    // ListPosition sets no upper bound; only the lower limit of -1 is tested.
    return {name, Kind::Int16, v, double(def), {}, Range::ListPosition, 0, 0};
}
Setting coordinate(const QString& name, double* v, double def, double bound) {
    // Exclusive bounds: with bound 91, a latitude must lie strictly between -91 and 91, so 90
    // passes and 91 fails.
    return {name, Kind::Coordinate, v, def, {}, Range::Exclusive, -bound, bound};
}

QString slotName(const char* family, int slot) {
    return QString::fromLatin1(family) + QString::number(slot);
}

void addAudioSlot(std::vector<Setting>& c, int slot, int typeHigh) {
    c.push_back(number(slotName("AudioType", slot), &gAudioType[slot], 1, 0, typeHigh));
    // The default is also the upper bound: slot 0 allows 0 to 2, and every other slot 0 to 5.
    const int selectedDefault = slot == 0 ? 2 : 5;
    c.push_back(number(slotName("SelectedSound", slot), &gSelectedSound[slot], selectedDefault, 0,
                       selectedDefault));
    c.push_back(text(slotName("CustomSound", slot), &gCustomSound[slot]));
    c.push_back(text(slotName("CustomSoundFolder", slot), &gCustomSoundFolder[slot]));
}

// The catalogue, in the order the loader reads it.
const std::vector<Setting>& catalogue() {
    // Built once, on first use, and never changed afterwards, so pointers returned by find and
    // kept in repair lists stay valid for the program's life.
    static const std::vector<Setting> c = [] {
        std::vector<Setting> c;
        // Slots 0 to 4 allow audio types up to 3, and slots 6 and 7 up to 4. Slots 5 and 8 get
        // only their SelectedSound.
        for (int slot = 0; slot <= 4; ++slot)
            addAudioSlot(c, slot, 3);
        c.push_back(number(QStringLiteral("SelectedSound5"), &gSelectedSound[5], 22, 0, 22));
        for (int slot = 6; slot <= 7; ++slot)
            addAudioSlot(c, slot, 4);
        c.push_back(number(QStringLiteral("SelectedSound8"), &gSelectedSound[8], 22, 0, 22));

        c.push_back(number(QStringLiteral("MuteAll"), &gMuteAll, 0, 0, 1));
        c.push_back(number(QStringLiteral("ImageType"), &gImageType, 0, 0, 3));
        c.push_back(number(QStringLiteral("SelectedImage"), &gSelectedImage, 3, 0, 33));
        c.push_back(text(QStringLiteral("CustomImage"), &gCustomImage));
        c.push_back(text(QStringLiteral("CustomImageFolder"), &gCustomImageFolder));
        c.push_back(number(QStringLiteral("ColorType"), &gColorType, 0, 0, 1));
        c.push_back(colour(QStringLiteral("ColorFace"), &gColorFace, 0x80000005u));
        c.push_back(
            colour(QStringLiteral("ColorFaceHighlight"), &gColorFaceHighlight, 0x8000000Du));
        c.push_back(colour(QStringLiteral("ColorHands"), &gColorHands, 0x80000008u));
        c.push_back(
            colour(QStringLiteral("ColorHandsHighlight"), &gColorHandsHighlight, 0x8000000Eu));
        c.push_back(colour(QStringLiteral("ColorSeconds"), &gColorSeconds, 0x8000000Bu));
        c.push_back(
            colour(QStringLiteral("ColorSecondsHighlight"), &gColorSecondsHighlight, 0x8000000Bu));
        c.push_back(number(QStringLiteral("DisplayBalloonTips"), &gDisplayBalloonTips, 1, 0, 1));
        c.push_back(number(QStringLiteral("DisplayMainScreen"), &gDisplayMainScreen, 0, 0, 1));
        c.push_back(number(QStringLiteral("FlashTrayIcon"), &gFlashTrayIcon, 0, 0, 1));
        c.push_back(number(QStringLiteral("DisplayBalloonTipsReminder"),
                           &gDisplayBalloonTipsReminder, 1, 0, 1));
        c.push_back(number(QStringLiteral("DisplayMainScreenReminder"), &gDisplayMainScreenReminder,
                           0, 0, 1));
        c.push_back(
            number(QStringLiteral("FlashTrayIconReminder"), &gFlashTrayIconReminder, 0, 0, 1));
        c.push_back(number(QStringLiteral("HideWhenMinimized"), &gHideWhenMinimized, 1, 0, 1));
        c.push_back(number(QStringLiteral("AlwaysOnTop"), &gAlwaysOnTop, 1, 0, 1));
        c.push_back(number(QStringLiteral("LaunchOnStartup"), &gLaunchOnStartup, 1, 0, 1));
        c.push_back(number(QStringLiteral("LaunchMinimized"), &gLaunchMinimized, 0, 0, 1));
        c.push_back(
            number(QStringLiteral("ReadBismillahOnLaunch"), &gReadBismillahOnLaunch, 1, 0, 1));
        // The range is replaced after the factory runs, so inRange uses its platform test instead
        // of the 0 to 1 bounds.
        Setting security = number(QStringLiteral("SecurityType"), &gSecurityType, 1, 0, 1);
        security.range = Range::SecurityType;
        c.push_back(security);
        c.push_back(number(QStringLiteral("ActivateDDEServer"), &gActivateDDEServer, 0, 0, 1));
        c.push_back(number(QStringLiteral("DDEAdviseRate"), &gDDEAdviseRate, 5, 0, 5));
        // Likewise, the time zone is checked by IsValidTimeZoneIndex rather than by low and high.
        Setting zone = number(QStringLiteral("TimeZone"), &gTimeZone, 36, 0, kLastTimeZoneIndex);
        zone.range = Range::TimeZone;
        c.push_back(zone);
        c.push_back(text(QStringLiteral("Country"), &gCountry, QStringLiteral("Saudi Arabia")));
        // City and province names are trimmed on load; the country name is kept as stored.
        c.push_back(text(QStringLiteral("CityName"), &gCityName, QStringLiteral("Makkah"), true));
        c.push_back(text(QStringLiteral("Province"), &gProvince, QString(), true));
        c.push_back(index(QStringLiteral("CountryIndex"), &gCountryIndex, 197));
        c.push_back(index(QStringLiteral("CityIndex"), &gCityIndex, 90));
        // Latitude must lie strictly between -91 and 91, and longitude between -181 and 181.
        c.push_back(coordinate(QStringLiteral("Latitude"), &gLatitude, 21.4233, 91));
        c.push_back(coordinate(QStringLiteral("Longitude"), &gLongitude, 39.8233, 181));
        c.push_back(number(QStringLiteral("CalculationMethod"), &gCalcMethod, 6, 0, 7));
        c.push_back(number(QStringLiteral("JuristicMethod"), &gJuristicMethod, 1, 1, 2));
        c.push_back(number(QStringLiteral("FajrDegrees"), &gFajrDegrees, 20, 0, 50));
        c.push_back(number(QStringLiteral("IshaDegrees"), &gIshaDegrees, 20, 0, 50));
        c.push_back(
            number(QStringLiteral("FajrDegreesDifference"), &gFajrDegreesDifference, 20, 0, 50));
        c.push_back(number(QStringLiteral("IshaMinutes"), &gIshaMinutes, 0, 0, 30));
        c.push_back(number(QStringLiteral("MaghribMinutes"), &gMaghribMinutes, 1, 0, 15));
        c.push_back(number(QStringLiteral("DhuhrMinutes"), &gDhuhrMinutes, 1, 0, 90));
        c.push_back(number(QStringLiteral("MinuteAdjustActive"), &gMinuteAdjustActive, 0, 0, 1));
        // The per-prayer adjustments may be negative: -10 to 10 minutes.
        for (int p = 1; p <= 6; ++p)
            c.push_back(number(slotName("MinuteAdjust", p), &gMinuteAdjust[p], 0, -10, 10));
        for (int p = 1; p <= 6; ++p)
            c.push_back(number(slotName("ReminderBefore", p), &gReminderBefore[p], 0, 0, 12));
        for (int p = 1; p <= 6; ++p)
            c.push_back(number(slotName("ReminderAfter", p), &gReminderAfter[p], 0, 0, 12));
        c.push_back(number(QStringLiteral("Rounding"), &gRounding, 2, 0, 3));
        c.push_back(number(QStringLiteral("SelectedTab"), &gSelectedTab, 0, 0, 2));
        c.push_back(number(QStringLiteral("DaylightSavingsTime"), &gDaylightSavingsTime, 1, 0, 3));
        c.push_back(number(QStringLiteral("DaylightSavings"), &gDaylightSavings, 0, 0, 2));
        c.push_back(number(QStringLiteral("DisplayKabaa"), &gDisplayKabaa, 1, 0, 1));
        c.push_back(number(QStringLiteral("DisplayHijraa"), &gDisplayHijraa, 0, 0, 1));
        c.push_back(number(QStringLiteral("DisplaySplashScreen"), &gDisplaySplashScreen, 0, 0, 1));
        c.push_back(number(QStringLiteral("ProgressBarSegment"), &gProgressBarSegment, 1, 0, 1));
        c.push_back(number(QStringLiteral("CoordinateSystem"), &gCoordinateSystem, 0, 0, 1));
        c.push_back(number(QStringLiteral("SliderTickStyle"), &gSliderTickStyle, 1, 0, 1));
        return c;
    }();
    return c;
}

const Setting* find(const QString& name) {
    for (const auto& s : catalogue())
        if (s.name == name)
            return &s;
    return nullptr;
}

// The order in which a reset writes the values.
QStringList resetOrder() {
    QStringList order;
    // The reset begins in the catalogue's order up to SelectedSound8, which covers every sound
    // setting.
    for (const auto& s : catalogue()) {
        order << s.name;
        if (s.name == QLatin1String("SelectedSound8"))
            break;
    }
    // The rest follows a fixed order that differs from the catalogue's. The place values are
    // grouped, with TimeZone after the coordinates, and each prayer's ReminderBefore is followed
    // by its ReminderAfter. It names every remaining catalogue entry once. A name not in the
    // catalogue would be skipped by ResetSettings, and a catalogue entry left out here would not
    // be reset.
    order << QStringLiteral("MuteAll") << QStringLiteral("ImageType")
          << QStringLiteral("SelectedImage") << QStringLiteral("CustomImage")
          << QStringLiteral("CustomImageFolder") << QStringLiteral("ColorType")
          << QStringLiteral("ColorFace") << QStringLiteral("ColorFaceHighlight")
          << QStringLiteral("ColorHands") << QStringLiteral("ColorHandsHighlight")
          << QStringLiteral("ColorSeconds") << QStringLiteral("ColorSecondsHighlight")
          << QStringLiteral("DisplayBalloonTips") << QStringLiteral("DisplayMainScreen")
          << QStringLiteral("FlashTrayIcon") << QStringLiteral("DisplayBalloonTipsReminder")
          << QStringLiteral("DisplayMainScreenReminder") << QStringLiteral("FlashTrayIconReminder")
          << QStringLiteral("HideWhenMinimized") << QStringLiteral("AlwaysOnTop")
          << QStringLiteral("LaunchOnStartup") << QStringLiteral("LaunchMinimized")
          << QStringLiteral("ReadBismillahOnLaunch") << QStringLiteral("SecurityType")
          << QStringLiteral("ActivateDDEServer") << QStringLiteral("DDEAdviseRate")
          << QStringLiteral("Country") << QStringLiteral("CountryIndex")
          << QStringLiteral("CityName") << QStringLiteral("CityIndex") << QStringLiteral("Province")
          << QStringLiteral("Latitude") << QStringLiteral("Longitude") << QStringLiteral("TimeZone")
          << QStringLiteral("DaylightSavingsTime") << QStringLiteral("DaylightSavings")
          << QStringLiteral("CalculationMethod") << QStringLiteral("JuristicMethod")
          << QStringLiteral("FajrDegrees") << QStringLiteral("IshaDegrees")
          << QStringLiteral("FajrDegreesDifference") << QStringLiteral("IshaMinutes")
          << QStringLiteral("MaghribMinutes") << QStringLiteral("MinuteAdjustActive");
    for (int p = 1; p <= 6; ++p)
        order << slotName("MinuteAdjust", p);
    for (int p = 1; p <= 6; ++p)
        order << slotName("ReminderBefore", p) << slotName("ReminderAfter", p);
    order << QStringLiteral("DhuhrMinutes") << QStringLiteral("Rounding")
          << QStringLiteral("SelectedTab") << QStringLiteral("DisplayKabaa")
          << QStringLiteral("DisplayHijraa") << QStringLiteral("DisplaySplashScreen")
          << QStringLiteral("ProgressBarSegment") << QStringLiteral("CoordinateSystem")
          << QStringLiteral("SliderTickStyle");
    return order;
}

QString defaultText(const Setting& s) {
    switch (s.kind) {
    case Kind::Int16:
    case Kind::Colour:
        // Numbers are written as decimal integers, and a colour default as its signed value.
        return QString::number(static_cast<qint64>(s.defaultNumber));
    case Kind::Coordinate:
        // Coordinates use the text form that CoordinateText writes and ReadCoordinate reads.
        return CoordinateText(s.defaultNumber);
    default:
        return s.defaultText;
    }
}

// Converts the stored text into the variable; false when it does not convert.
bool convert(const Setting& s, const QString& stored) {
    // The variable is written as soon as the text converts, before inRange is asked. A value that
    // then fails its range test is overwritten by the repair in loadAll.
    switch (s.kind) {
    case Kind::Int16: {
        const auto v = CInt(stored);
        // An empty optional means the text did not convert; the variable then keeps its value.
        if (!v)
            return false;
        *static_cast<std::int16_t*>(s.variable) = *v;
        return true;
    }
    case Kind::Colour: {
        const auto v = CLng(stored);
        if (!v)
            return false;
        *static_cast<std::int32_t*>(s.variable) = *v;
        return true;
    }
    case Kind::Coordinate: {
        // ReadCoordinate raises a type mismatch on failure, and the callers clear Err afterwards.
        const auto v = ReadCoordinate(stored);
        if (!v)
            return false;
        *static_cast<double*>(s.variable) = *v;
        return true;
    }
    // Text kinds never fail. An empty text is told apart by the caller, not here.
    case Kind::Text:
        *static_cast<QString*>(s.variable) = stored;
        return true;
    case Kind::TrimmedText:
        *static_cast<QString*>(s.variable) = stored.trimmed();
        return true;
    }
    return false;
}

bool inRange(const Setting& s) {
    double v = 0;
    switch (s.kind) {
    case Kind::Int16:
        v = *static_cast<std::int16_t*>(s.variable);
        break;
    case Kind::Coordinate:
        v = *static_cast<double*>(s.variable);
        break;
    default:
        // Colour and text values pass without a test.
        return true;
    }
    switch (s.range) {
    case Range::None:
        return true;
    case Range::Inclusive:
        return v >= s.low && v <= s.high;
    case Range::ListPosition:
        return v >= -1; // -1: typed in the prayer settings, not chosen from the list
    case Range::TimeZone:
        return IsValidTimeZoneIndex(static_cast<std::int16_t>(v));
    case Range::Exclusive:
        return v > s.low && v < s.high;
    case Range::SecurityType:
        // SecurityType must be 0 or 1, and 0 is refused when gPlatformId is 1. The test therefore
        // depends on gPlatformId being set before the load, as Main does by calling InitPlatformId
        // first.
        return v >= 0 && v <= 1 && !(v == 0 && gPlatformId == 1);
    }
    return true;
}

} // namespace

namespace {

// The values that together say where the user prays.
const QStringList& placeSettings() {
    // If any of these is stored, loadAll counts the missing ones as set back. reportStoreTrouble
    // adds a note to check the place when any of them was set back.
    static const QStringList names = {QStringLiteral("Country"),   QStringLiteral("CountryIndex"),
                                      QStringLiteral("CityName"),  QStringLiteral("CityIndex"),
                                      QStringLiteral("Province"),  QStringLiteral("Latitude"),
                                      QStringLiteral("Longitude"), QStringLiteral("TimeZone")};
    return names;
}

// What the user has been told about the store (damaged copies, reasons it cannot save), so
// that each is told once; and whether a load or reset is writing (it tells at its end).
QStringList gTold;
bool gLoading = false;

// Sets gLoading for the life of a scope and clears it when the scope is left, however that
// happens.
struct LoadingGuard {
    LoadingGuard() { gLoading = true; }
    ~LoadingGuard() { gLoading = false; }
};

// The first few of a list of settings, and how many more there are, so that a message box
// stays the size of a screen however many lines of a file were lost.
// Each is named as its dialog shows it, one a line: the names hold commas of their own.
QString shortList(const QStringList& names, qsizetype total) {
    // At most five names are shown. total may exceed names.size() when lost values have no names:
    // 8 names with a total of 8 show five and "and 3 more", while 2 names with a total of 4 show
    // both and "and 2 more".
    constexpr qsizetype kShown = 5;
    QStringList shown;
    for (const QString& name : names.mid(0, kShown))
        shown << SettingCaption(name);
    const qsizetype more = total - std::min(kShown, names.size());
    return more > 0
               ? QStringLiteral("%1\nand %2 more").arg(shown.join(u'\n'), QString::number(more))
               : shown.join(u'\n');
}

// Tells the user which values a load set back to their defaults (every time), and what the
// store could not keep: a damaged file put aside, or changes it cannot save (once each).
void reportStoreTrouble(const QStringList& setBack) {
    QStringList& told = gTold;
    // The store's own account of what went wrong, read afresh for each report.
    const platform::RegistryStoreTrouble t = platform::CurrentRegistryStore().trouble();
    const bool placeTouched = std::any_of(setBack.begin(), setBack.end(), [](const QString& n) {
        return placeSettings().contains(n);
    });
    const QString placeNote =
        placeTouched ? QStringLiteral("\n\nThe place may no longer be the one you chose: check "
                                      "it in the prayer settings.")
                     : QString();
    // Three cases, and at most one is told: a damaged file not read at all, a damaged file read in
    // part, or no damage but values that could not be used. Each damaged copy is told once, its
    // path kept in gTold.
    if (!t.damagedCopy.isEmpty() && !told.contains(t.damagedCopy) && !t.notRead.isEmpty()) {
        told << t.damagedCopy;
        MsgBox(QStringLiteral("The settings file was not read: %1. Tallix Time starts with its "
                              "default settings.\n\nThe file as it was is kept as\n%2")
                   .arg(t.notRead, t.damagedCopy),
               vbExclamation, App.Title);
    } else if (!t.damagedCopy.isEmpty() && !told.contains(t.damagedCopy)) {
        told << t.damagedCopy;
        QStringList names = t.lostValues + setBack;
        names.removeDuplicates();
        // Lost lines the store could count but not name. With lostCount 4 and one named value, 3
        // are unnamed and are added to the shown total.
        const qsizetype unnamed = std::max<qsizetype>(0, t.lostCount - t.lostValues.size());
        // A value whose damaged line was left out while another line of it was read kept
        // that line's value: it is no setting set back (unless that value could not be used).
        QStringList kept;
        for (const QString& name : t.keptValues)
            if (!names.contains(name))
                kept << name;
        const QString copy =
            QStringLiteral("A copy of the file as it was is kept as\n%1").arg(t.damagedCopy);
        QString text;
        // Nothing was set back, so only the kept values are listed. No place note is added,
        // because setBack is empty and no place value changed.
        if (names.isEmpty() && unnamed == 0) {
            text = QStringLiteral("Part of the settings file could not be read, but no setting "
                                  "was lost: each of these was also on a line that could be "
                                  "read, and kept its value:\n\n%1\n\n%2")
                       .arg(shortList(kept, kept.size()), copy);
        } else {
            text = QStringLiteral("Part of the settings file could not be read. These settings "
                                  "were set back to their defaults:\n\n%1")
                       .arg(shortList(names, names.size() + unnamed));
            if (!kept.isEmpty())
                text += QStringLiteral("\n\nThese were also on a line that could be read, and "
                                       "kept its value:\n\n%1")
                            .arg(shortList(kept, kept.size()));
            text += QStringLiteral("\n\n") + copy + placeNote;
        }
        MsgBox(text, vbExclamation, App.Title);
    } else if (!setBack.isEmpty()) {
        // Without a damaged copy, the user still hears on every load of each stored value that
        // could not be used.
        MsgBox(QStringLiteral("These settings could not be used and were set back to their "
                              "defaults:\n\n%1")
                       .arg(shortList(setBack, setBack.size())) +
                   placeNote,
               vbExclamation, App.Title);
    }
    // The reason the store cannot save is told once, whatever was told above.
    if (!t.unsaved.isEmpty() && !told.contains(t.unsaved)) {
        told << t.unsaved;
        MsgBox(QStringLiteral("The settings cannot be saved: %1.\n\nTallix Time goes on with the "
                              "settings it could read, or its defaults; changes made now last "
                              "until it ends.")
                   .arg(t.unsaved),
               vbExclamation, App.Title);
    }
}

bool keyExists(const QString& sub) {
    HKEY h = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, sub, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Writes the texts in one change of the store, then reads each back into its variable; false
// when one cannot be read back (the store keeps nothing).
bool storeAndReadBack(const std::vector<const Setting*>& settings) {
    QList<QPair<QString, QString>> texts;
    for (const Setting* s : settings)
        texts.append({s->name, defaultText(*s)});
    // All texts go to the store in one write; then each is read back and converted.
    RegSetStrings(kSettingsKey, texts);
    bool ok = true;
    // convert is placed before && ok, so every variable is still read back after an earlier
    // failure.
    for (const Setting* s : settings)
        ok = convert(*s, RegGetString(kSettingsKey, s->name)) && ok;
    return ok;
}

// Every value is taken as stored when it converts and passes its range test; any other goes
// back to its default alone. A place keeps what decides the times (coordinates, zone) while they
// are valid: a typed city's list position (-1), a lost name or position is no reason to move it.
// *setBack names every stored value that could not be used, and the missing parts of a place
// that is partly stored; a value simply not stored yet (a new store, one seeded by hand with a
// few values) takes its default silently. All repairs are written at once.
bool loadAll(QStringList* setBack) {
    // A missing key means a new store. Nothing is read and every text is empty, so every value is
    // repaired to its default and none is named in setBack.
    const bool fresh = !keyExists(kSettingsKey);
    std::vector<QString> texts;
    bool placeStored = false;
    for (const Setting& s : catalogue()) {
        texts.push_back(fresh ? QString() : RegGetString(kSettingsKey, s.name));
        // Whether any part of the place is stored at all. Below, it decides whether the missing
        // place parts count as set back.
        placeStored = placeStored || (!texts.back().isEmpty() && placeSettings().contains(s.name));
    }
    std::vector<const Setting*> repairs;
    for (std::size_t i = 0; i < catalogue().size(); ++i) {
        const Setting& s = catalogue()[i];
        // An empty text skips convert. convert may raise an error (ReadCoordinate does), so Err is
        // cleared for each value.
        const bool usable = !texts[i].isEmpty() && convert(s, texts[i]) && inRange(s);
        Err.Clear();
        if (usable)
            continue;
        repairs.push_back(&s);
        // A value is named when it was stored but unusable, or when it is a missing part of a
        // place that is partly stored. For example, Latitude and Longitude stored with TimeZone
        // absent names TimeZone.
        if (!texts[i].isEmpty() || (placeStored && placeSettings().contains(s.name)))
            setBack->append(s.name);
    }
    if (repairs.empty())
        return true;
    // The load counts as failed only when the repair cannot be read back.
    const bool ok = storeAndReadBack(repairs);
    Err.Clear();
    return ok;
}

} // namespace

bool LoadSettings() {
    QStringList setBack;
    bool ok = false;
    {
        const LoadingGuard loading;
        ok = loadAll(&setBack);
    }
    // A store that gives nothing back is reset, and that is told instead.
    reportStoreTrouble(ok ? setBack : QStringList());
    return ok;
}

void ReportUnsavedSettings() {
    // While a load or reset writes, its own report at the end tells the unsaved reason, so nothing
    // is told here.
    if (gLoading)
        return;
    const QString why = platform::CurrentRegistryStore().trouble().unsaved;
    if (why.isEmpty() || gTold.contains(why))
        return;
    gTold << why;
    MsgBox(QStringLiteral("The settings cannot be saved: %1.\n\nThis change and those made after "
                          "it last only until Tallix Time ends.")
               .arg(why),
           vbExclamation, App.Title);
}

bool LoadOrResetSettings() {
    if (LoadSettings())
        return true;
    // ResetSettings returns the backup's path, or an empty string when no backup was made; in that
    // case no message names it.
    const QString copy = ResetSettings();
    // The user who starts the program from the desktop sees no terminal: say it here.
    if (!copy.isEmpty())
        MsgBox(QStringLiteral("The settings could not be read, so every setting was set back to "
                              "its default.\n\nThe previous settings file is kept as\n%1")
                   .arg(copy),
               vbExclamation, App.Title);
    return false;
}

QString ResetSettings() {
    // The values being replaced may be the user's only copy: keep the file beside it first.
    const QString copy = platform::CurrentRegistryStore().backup(QStringLiteral("before-reset"));
    if (!copy.isEmpty())
        qWarning("tallix-time: the settings could not be read and were reset to their defaults; "
                 "the previous settings file was kept as %s",
                 qPrintable(copy));
    std::vector<const Setting*> all;
    // find skips any name not in the catalogue.
    for (const QString& name : resetOrder())
        if (const Setting* s = find(name))
            all.push_back(s);
    {
        const LoadingGuard loading;
        // The read-back result is not used here; LoadOrResetSettings returns false after a reset
        // whatever it gives.
        storeAndReadBack(all);
    }
    Err.Clear();
    // With an empty list, only a damaged copy or an unsaved reason can be told after a reset.
    reportStoreTrouble({});
    return copy;
}

QString CoordinateText(double degrees) {
    // Up to 15 significant digits, trailing zeros dropped, and always a point as the separator:
    // 21.4233 gives "21.4233".
    return QString::number(degrees, 'g', 15);
}

std::optional<double> ReadCoordinate(const QString& stored) {
    // Whoever wrote it, in whatever locale: one decimal separator, the point, the comma, the
    // Arabic separator or the user's own; never grouping (a coordinate has no thousands).
    QString t = PlainNumberText(stored).trimmed();
    const QString own = PlainNumberText(GetUserLocaleInfo(LOCALE_SDECIMAL)).trimmed();
    int separators = 0;
    // Every separator, whatever its form, becomes a point and is counted. Only the first character
    // of the user's own separator is compared, and an empty one is ignored.
    for (QChar& c : t) {
        if (c == u'.' || c == u',' || c == QChar(0x066B) || (!own.isEmpty() && c == own.at(0))) {
            c = u'.';
            ++separators;
        }
    }
    // More than one separator is refused, so "1.234,5" fails while "39,8233" reads as 39.8233.
    bool ok = separators <= 1 && !t.isEmpty();
    QLocale c = QLocale::c();
    // The C locale with group separators rejected reads only the point form built above.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = ok ? c.toDouble(t, &ok) : 0.0;
    // A non-number, infinity or NaN raises a type mismatch and gives no value.
    if (!ok || !std::isfinite(v)) {
        Err.Raise(vbErrTypeMismatch);
        return std::nullopt;
    }
    return v;
}

bool SetRunAtStartup(bool bOn) {
    // When switched on, the run value holds the full path of the executable.
    if (bOn)
        return RegSetString(kRunKey, kRunValueName, App.Path() + u'/' + App.EXEName());
    // A value that was not there is as good as deleted.
    return RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kRunValueName) ||
           RegGetString(kRunKey, kRunValueName).isEmpty();
}

double TimeZoneIndexToHours(std::int16_t iIndex) {
    // Indices 0 to 60 are whole and half hours from -15, so 36 gives 3. Indices above 60 are the
    // quarter hours in between: 61 gives -14.75, and 91 gives 0.25.
    if (iIndex > 60)
        return (iIndex - 61) * 0.5 - 15 + 0.25;
    return iIndex * 0.5 - 15;
}

bool IsValidTimeZoneIndex(std::int16_t iIndex) {
    // -1, which TimeZoneHoursToIndex gives for an offset out of range, fails here.
    return iIndex >= 0 && iIndex <= kLastTimeZoneIndex;
}

std::int16_t TimeZoneHoursToIndex(double dHours) {
    // An offset more than 15.125 hours from zero, or one that is not finite, gives -1.
    if (!std::isfinite(dHours) || std::fabs(dHours) > 15.125)
        return -1;
    // The offset is counted in quarter hours: 5.75 gives 23.
    const auto quarters = static_cast<int>(RoundHalfEven(dHours * 4));
    // Whole and half hours: 12 quarters (3 hours) give 12 / 2 + 30 = 36.
    if (quarters % 2 == 0)
        return static_cast<std::int16_t>(quarters / 2 + 30);
    // Odd quarters: 23 gives 11 + 91 = 102, which TimeZoneIndexToHours turns back into 5.75.
    // quarters - 1 is even, so the division is exact for negative offsets too.
    return static_cast<std::int16_t>((quarters - 1) / 2 + 91);
}

std::int32_t AdviseRateToMs(std::int16_t iIndex) {
    // The six DDEAdviseRate positions, 0 to 5, map to 1 to 60 seconds; any other value gives 0.
    switch (iIndex) {
    case 0:
        return 1000;
    case 1:
        return 5000;
    case 2:
        return 10000;
    case 3:
        return 20000;
    case 4:
        return 30000;
    case 5:
        return 60000;
    default:
        return 0;
    }
}

QStringList SettingNames() {
    QStringList names;
    // In catalogue order, which is also the order the loader reads.
    for (const auto& s : catalogue())
        names << s.name;
    return names;
}

QString SettingDefaultText(const QString& name) {
    const Setting* s = find(name);
    // An unknown name gives an empty string.
    return s ? defaultText(*s) : QString();
}
