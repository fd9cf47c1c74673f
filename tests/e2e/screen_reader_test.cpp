// What a screen reader meets in the real program on an X11 desktop, read over the accessibility
// bus as it reads it: each window's role (a frame or a dialog) and whether it is modal, the
// names of its buttons, page tabs, pictures and lists and the labels of its lists, the
// calendars' days with their Islamic dates (the focus on the day the keyboard moves to), the
// moon picture, the coming prayer and the time left, the web address as a link and the tray's
// balloon.
#include "accessible_tree.h"
#include "desktop_session.h"
#include "fakes/pulse_server.h"

#include <QCalendar>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>

namespace {

using Control = AccessibleTree::Control;

constexpr int kPushButton = 43;
constexpr int kComboBox = 11;
constexpr int kPanel = 39;
constexpr int kPageTab = 37;
constexpr int kListRoles[] = {31, 98, 55, 66}; // list, list box, table, tree table

bool hasWord(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QStringList namesOf(const QList<Control>& controls, int roleId) {
    QStringList names;
    for (const Control& c : controls)
        if (c.roleId == roleId)
            names << c.name;
    return names;
}

// Names as a failure shows them.
std::string shown(const QStringList& names) {
    return (u'"' + names.join(QStringLiteral("\", \"")) + u'"').toStdString();
}

class ScreenReader : public Desktop {
protected:
    ScreenReader() { withAccessibility = true; }

    // The window's controls once the window is on the bus with its first control.
    QList<Control> windowControls(const QString& title) {
        QList<Control> controls;
        WaitFor(
            [&] {
                controls = accessible->controls(program->processId(), title);
                return controls.size() > 1;
            },
            kStep);
        return controls;
    }

    // A window as a screen reader announces it: its role, modal or not; and every button,
    // page tab and list shown in it has a name that says something, no button the name of
    // the frame around it, no tab a name with blanks around it.
    void expectWindow(const char* what, const QList<Control>& controls, int roleId, bool modal) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(controls.isEmpty()) << "not on the accessibility bus";
        const Control& window = controls.first();
        EXPECT_EQ(window.roleId, roleId) << "role " << window.role.toStdString();
        EXPECT_EQ(window.modal, modal);
        EXPECT_TRUE(hasWord(window.name)) << "window without a name";
        QSet<QString> frames;
        for (const Control& c : controls)
            if (c.roleId == kPanel && !c.name.isEmpty())
                frames.insert(c.name);
        for (int i = 1; i < controls.size(); ++i) {
            const Control& c = controls[i];
            if (!c.showing)
                continue;
            // A combo box's own list is told as the combo box.
            int parent = i - 1;
            while (parent > 0 && controls[parent].depth >= c.depth)
                --parent;
            const bool list = std::find(std::begin(kListRoles), std::end(kListRoles), c.roleId) !=
                                  std::end(kListRoles) &&
                              controls[parent].roleId != kComboBox;
            if (c.roleId == kPushButton || c.roleId == kPageTab || list) {
                EXPECT_TRUE(hasWord(c.name))
                    << c.role.toStdString() << " named \"" << c.name.toStdString() << "\"";
            }
            if (c.roleId == kPushButton) {
                EXPECT_FALSE(frames.contains(c.name))
                    << "a button named as a frame: " << c.name.toStdString();
            }
            if (c.roleId == kPageTab) {
                EXPECT_EQ(c.name, c.name.trimmed()) << "tab \"" << c.name.toStdString() << "\"";
            }
            // A list is heard with its label, not by its value alone.
            if (c.roleId == kComboBox) {
                EXPECT_TRUE(std::any_of(c.labels.begin(), c.labels.end(), hasWord))
                    << "combo box \"" << c.name.toStdString() << "\" without a label";
            }
            // A picture the Tab key stops at says what it shows.
            if (c.roleId == AccessibleTree::kImage && c.focusable) {
                EXPECT_TRUE(hasWord(c.name)) << "a picture named \"" << c.name.toStdString() << '"';
            }
        }
    }

    // The dialog the keys open from the main window; 0 when it does not come.
    Wid openDialog(Wid main, const char* keys, const QString& title) {
        activate(main);
        key(QString::fromLatin1(keys));
        return waitForWindow(title);
    }

    // Each page of a dialog in turn (Ctrl+Tab), as its controls show.
    QList<Control> everyPage(const char* what, const QString& title, int pages, bool modal) {
        QList<Control> all;
        for (int page = 0; page < pages; ++page) {
            const QList<Control> shown = windowControls(title);
            expectWindow(what, shown, AccessibleTree::kDialog, modal);
            all += shown;
            key(QStringLiteral("ctrl+Tab"));
        }
        return all;
    }
};

TEST_F(ScreenReader, EveryWindowIsAFrameOrADialogAndItsControlsAreNamed) {
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);

    const QList<Control> mainControls = windowControls(QStringLiteral("^Tallix Time - "));
    expectWindow("main window", mainControls, AccessibleTree::kFrame, false);
    EXPECT_EQ(shown(namesOf(mainControls, kPageTab)),
              shown(QStringList{QStringLiteral("Daily"), QStringLiteral("Monthly"),
                                QStringLiteral("Yearly")}));
    QStringList lists;
    for (const Control& c : mainControls)
        if (std::find(std::begin(kListRoles), std::end(kListRoles), c.roleId) !=
            std::end(kListRoles))
            lists << c.name;
    EXPECT_TRUE(lists.contains(QStringLiteral("Monthly")) &&
                lists.contains(QStringLiteral("Yearly")))
        << lists.join(u'|').toStdString();

    // The moon pictures are named by the phase of the selected day, both alike.
    const QRegularExpression phase(
        QStringLiteral("^(New Moon|Waxing Crescent|First Quarter|Waxing Gibbous|Full Moon|"
                       "Waning Gibbous|Last Quarter|Waning Crescent) \\((\\d+)%\\)$"));
    QStringList moons;
    for (const Control& c : mainControls)
        if (phase.match(c.name).hasMatch())
            moons << c.name;
    ASSERT_EQ(moons.size(), 2) << "moon pictures named by their phase";
    EXPECT_EQ(moons[0], moons[1]);

    // The coming prayer is named on the countdown: one of the six prayers' panels.
    QSet<QString> prayers;
    for (const Control& c : mainControls)
        if (c.depth > 0 && c.name.contains(QRegularExpression(QStringLiteral(
                               "^(Fajr|Shurooq|Dhuhr|Dhuhr/Jomaa|Asr|Maghrib|Ishaa)( \\*)?$"))))
            prayers.insert(c.name.section(u' ', 0, 0));
    ASSERT_EQ(prayers.size(), 6) << "prayer panels";
    // The countdown's text is described by the coming prayer, and its two bars are named by
    // it (beside the prayer's own dial, which its panel names).
    QString coming;
    for (const Control& c : mainControls)
        if (c.role == QStringLiteral("label") && prayers.contains(c.description))
            coming = c.description;
    ASSERT_FALSE(coming.isEmpty()) << "no control tells the coming prayer";
    const auto fillersNamed = [&](const QString& name) {
        return std::count_if(mainControls.begin(), mainControls.end(), [&](const Control& c) {
            return c.roleId == AccessibleTree::kFiller && c.name == name;
        });
    };
    for (const QString& other : prayers) {
        if (other != coming) {
            EXPECT_EQ(fillersNamed(coming), fillersNamed(other) + 2) << other.toStdString();
        }
    }
    // The two bars tell the time left to the minute, as the countdown's text shows it.
    const QRegularExpression minutesLeft(QStringLiteral("^(\\d+)h(\\d\\d)m$"));
    const QRegularExpression countdown(QStringLiteral("^(\\d+)h(\\d\\d)m\\d\\ds$"));
    int countdownMinutes = -1;
    for (const Control& c : mainControls)
        if (const auto m = countdown.match(c.name); m.hasMatch() && c.description == coming)
            countdownMinutes = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    ASSERT_GE(countdownMinutes, 0) << "no countdown text";
    int bars = 0;
    for (const Control& c : mainControls) {
        if (c.roleId != AccessibleTree::kFiller || c.name != coming)
            continue;
        if (const auto m = minutesLeft.match(c.description); m.hasMatch()) {
            ++bars;
            // A minute may turn between the two reads.
            EXPECT_LE(
                std::abs(m.captured(1).toInt() * 60 + m.captured(2).toInt() - countdownMinutes), 1)
                << c.description.toStdString();
        }
    }
    EXPECT_EQ(bars, 2) << "countdown bars that tell the time left";
    // The Kaaba picture says what it shows.
    EXPECT_TRUE(std::any_of(mainControls.begin(), mainControls.end(), [](const Control& c) {
        return c.roleId == AccessibleTree::kImage && c.focusable &&
               c.name == QStringLiteral("Kaaba");
    })) << "no picture named Kaaba";

    // Prayer Settings.
    const Wid settings = openDialog(main, "ctrl+s", QStringLiteral("Prayer Settings$"));
    ASSERT_NE(settings, 0u) << "no Prayer Settings";
    const QList<Control> settingsControls =
        everyPage("Prayer Settings", QStringLiteral("Prayer Settings$"), 2, true);
    EXPECT_EQ(shown(namesOf(windowControls(QStringLiteral("Prayer Settings$")), kPageTab)),
              shown(QStringList{QStringLiteral("Location"), QStringLiteral("Calculation Method")}));
    QStringList placeLists;
    for (const Control& c : settingsControls)
        if (c.roleId == 31 || c.roleId == 98)
            placeLists << c.name;
    EXPECT_TRUE(placeLists.contains(QStringLiteral("Countries")) &&
                placeLists.contains(QStringLiteral("Cities")))
        << placeLists.join(u'|').toStdString();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitFor([&] { return !viewable(settings); }, kStep)) << "stays open";

    // Preferences: its picture and "..." buttons say what they do.
    const Wid preferences = openDialog(main, "ctrl+p", QStringLiteral("Preferences$"));
    ASSERT_NE(preferences, 0u) << "no Preferences";
    const QList<Control> preferencesControls =
        everyPage("Preferences", QStringLiteral("Preferences$"), 3, true);
    EXPECT_EQ(shown(namesOf(windowControls(QStringLiteral("Preferences$")), kPageTab)),
              shown(QStringList{QStringLiteral("Audio Settings"), QStringLiteral("Other Settings"),
                                QStringLiteral("Reminders")}));
    const QStringList buttons = namesOf(preferencesControls, kPushButton);
    for (const char* name : {"Play Selected Fajr Athan", "Stop Custom Ishaa Athan",
                             "Select Fajr Athan", "Select Ishaa Athan",
                             "Play Bismillah / Short Sura", "Select Standard Face Color",
                             "Select Custom Islamic Image", "Next Image", "Previous Image",
                             "Make all the same", "Make Asr, Maghrib and Ishaa the same"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(name)))
            << name << " not among " << buttons.join(u'|').toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(answerYesUntil(
        main, [&] { return !viewable(preferences); }, kStep * 2))
        << "Preferences stays open";

    // The update check, cancelled at once.
    const Wid update = openUpdateCheck(main);
    ASSERT_NE(update, 0u) << "no update window";
    expectWindow("update check", windowControls(QStringLiteral("^Checking for Update")),
                 AccessibleTree::kDialog, true);
    EXPECT_TRUE(cancelUpdateCheck(main, update, kStep * 2));

    // The About box, which has no title bar, is named all the same.
    const Wid about = openAboutBox(main, kStep);
    ASSERT_NE(about, 0u) << "no About box";
    const QList<Control> aboutControls = windowControls(QStringLiteral("^About Tallix Time$"));
    expectWindow("About", aboutControls, AccessibleTree::kDialog, true);
    // Its web address is a link named by the address.
    EXPECT_EQ(std::count_if(aboutControls.begin(), aboutControls.end(),
                            [](const Control& c) {
                                return c.roleId == AccessibleTree::kLink && c.focusable &&
                                       c.name.contains(u'.') && !c.name.contains(u' ');
                            }),
              1)
        << "no link to the web site";
    clickIn(about, 100, 100);
    EXPECT_TRUE(WaitFor([&] { return viewable(main); }, kStep));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// A screen reader speaks the day the keyboard moves to as it speaks the days of any calendar:
// the focus moves to the day's cell (a name that changes on the object with the focus it leaves
// unsaid). From the day before the battle of Badr (17 Ramadan), each key's day is told by the
// cell that takes the focus, the battle's day with the event's name, a new month's days too.
TEST_F(ScreenReader, HearsTheDayTheKeyboardMovesToWithItsIslamicDates) {
    const QDate badr = QCalendar(QCalendar::System::IslamicCivil).dateFromParts(1448, 9, 17);
    ASSERT_TRUE(badr.isValid());
    env.insert(QStringLiteral("TALLIX_CLOCK_START"),
               badr.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T10:00:00"));
    // What a screen reader listens to, registered before the program starts.
    ASSERT_TRUE(accessible->followFocus());
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    const QString event = QStringLiteral("Battle of Badr (2 A.H.)");
    const QString year = QString::number(badr.year());

    // The calendars are tables, each named by its selected day; neither tells an event yet.
    activate(main);
    key(QStringLiteral("alt+m"));
    QList<Control> calendars;
    ASSERT_TRUE(WaitFor(
        [&] {
            calendars.clear();
            for (const Control& c :
                 accessible->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.showing && c.roleId == AccessibleTree::kTable &&
                    (c.name.contains(year) || c.name.contains(QStringLiteral("1448"))))
                    calendars << c;
            return calendars.size() == 2;
        },
        kStep))
        << calendars.size() << " calendars shown";
    for (const Control& c : calendars)
        EXPECT_FALSE(c.name.contains(event)) << c.name.toStdString();
    const auto gregorian = std::find_if(calendars.begin(), calendars.end(), [&](const Control& c) {
        return !c.name.contains(QStringLiteral("1448"));
    });
    ASSERT_NE(gregorian, calendars.end());

    // A click in the Gregorian calendar's bottom margin gives it the focus, no day.
    const QRect r = gregorian->onScreen;
    x({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(r.center().x()),
       QString::number(r.bottom()), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor(
        [&] {
            const QList<Control> now =
                accessible->controls(program->processId(), QStringLiteral("^Tallix Time - "));
            return std::any_of(now.begin(), now.end(), [&](const Control& c) {
                return c.focused && c.path == gregorian->path;
            });
        },
        kStep))
        << "the calendar takes no focus";

    // Each key, the day it moves to.
    struct Move {
        const char* key;
        QDate day;
    };
    const Move moves[] = {{"Right", badr},
                          {"Right", badr.addDays(1)},
                          {"Down", badr.addDays(8)},
                          {"Left", badr.addDays(7)},
                          {"Up", badr},
                          {"Next", badr.addMonths(1)},
                          {"Prior", badr}};
    const QLocale english(QLocale::English);
    for (const Move& move : moves) {
        SCOPED_TRACE(std::string(move.key) + " to " + move.day.toString(Qt::ISODate).toStdString());
        const qsizetype before = accessible->focusTaken(program->processId()).size();
        key(QString::fromLatin1(move.key));
        // The day as the cell names it: its weekday, day, month and year.
        const auto isTheDay = [&](const QString& name) {
            return name.contains(english.dayName(move.day.dayOfWeek())) &&
                   name.contains(
                       QRegularExpression(QStringLiteral("\\b%1\\b").arg(move.day.day()))) &&
                   name.contains(english.monthName(move.day.month())) &&
                   name.contains(QString::number(move.day.year()));
        };
        Control heard;
        EXPECT_TRUE(WaitFor(
            [&] {
                const QList<Control> taken = accessible->focusTaken(program->processId());
                for (qsizetype i = before; i < taken.size(); ++i)
                    if (isTheDay(taken[i].name))
                        heard = taken[i];
                return !heard.path.isEmpty();
            },
            kStep))
            << "no cell of the day took the focus; the focus went to: " << [&] {
                   QStringList lines;
                   const QList<Control> taken = accessible->focusTaken(program->processId());
                   for (qsizetype i = before; i < taken.size(); ++i)
                       lines << taken[i].role + u' ' + taken[i].name;
                   return lines.join(u'\n').toStdString();
               }();
        if (heard.path.isEmpty())
            continue;
        EXPECT_EQ(heard.name.contains(event), move.day == badr) << heard.name.toStdString();
        // The cell says it has the focus when the screen reader asks, and stands in the
        // calendar the keys moved.
        bool focusedCell = false;
        QString parentName;
        for (const Control& c :
             accessible->controls(program->processId(), QStringLiteral("^Tallix Time - "))) {
            if (c.roleId == AccessibleTree::kTable && c.path == gregorian->path)
                parentName = c.name;
            if (c.path == heard.path)
                focusedCell = c.focused && c.focusable && c.roleId == AccessibleTree::kTableCell;
        }
        EXPECT_TRUE(focusedCell) << heard.name.toStdString();
        EXPECT_EQ(parentName, heard.name) << "the calendar names another day than its cell";
    }
}

// Tab from a row of page tabs into the page: what a screen reader says of the way in names the
// page by its tab. It announces each object around the control that takes the focus that was
// not around the tabs; the stack of pages was a nameless "layered pane". The main window's
// tabs (reached by F6) and Prayer Settings' (Shift+Tab from the countries).
TEST_F(ScreenReader, APageEnteredFromItsTabIsNamedByIt) {
    ASSERT_TRUE(accessible->followFocus());
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    const auto focusSince = [&](qsizetype from) {
        const QList<Control> taken = accessible->focusTaken(program->processId());
        return taken.mid(from);
    };
    // The keys pressed until the row of tabs has the focus; the row as it took it.
    const auto reachTabs = [&](const char* keys, int presses) {
        Control tabs;
        for (int press = 0; press < presses && tabs.path.isEmpty(); ++press) {
            const qsizetype from = accessible->focusTaken(program->processId()).size();
            key(QString::fromLatin1(keys));
            WaitFor(
                [&] {
                    for (const Control& c : focusSince(from))
                        tabs = c.role == QStringLiteral("page tab list") ? c : Control();
                    return !tabs.path.isEmpty();
                },
                kStep / 3);
        }
        return tabs;
    };
    // Tab into the page: every page stack around the control that takes the focus, up to the
    // window, is named by the tab shown (the row of tabs is named by it too).
    const auto expectPageNamed = [&](const Control& tabs) {
        const qsizetype from = accessible->focusTaken(program->processId()).size();
        key(QStringLiteral("Tab"));
        Control entered;
        ASSERT_TRUE(WaitFor(
            [&] {
                const QList<Control> taken = focusSince(from);
                entered = taken.isEmpty() ? Control() : taken.last();
                return !entered.path.isEmpty() && entered.path != tabs.path;
            },
            kStep))
            << "Tab takes the focus nowhere";
        int stacks = 0;
        QString parent = entered.parent;
        for (int up = 0; up < 40 && !parent.isEmpty(); ++up) {
            const auto around = accessible->control(program->processId(), parent);
            if (!around)
                break;
            if (around->role == QStringLiteral("layered pane")) {
                ++stacks;
                EXPECT_EQ(around->name.toStdString(), tabs.name.toStdString())
                    << "around " << entered.role.toStdString() << " \""
                    << entered.name.toStdString() << '"';
            }
            const bool window = around->roleId == AccessibleTree::kFrame ||
                                around->roleId == AccessibleTree::kDialog;
            parent = window ? QString() : around->parent;
        }
        EXPECT_EQ(stacks, 1) << "pages around " << entered.role.toStdString() << " \""
                             << entered.name.toStdString() << '"';
    };

    activate(main);
    const Control mainTabs = reachTabs("F6", 3);
    ASSERT_FALSE(mainTabs.path.isEmpty()) << "F6 does not reach the tabs";
    EXPECT_EQ(mainTabs.name.toStdString(), "Daily");
    {
        SCOPED_TRACE("the main window");
        expectPageNamed(mainTabs);
    }

    const Wid settings = openDialog(main, "ctrl+s", QStringLiteral("Prayer Settings$"));
    ASSERT_NE(settings, 0u) << "no Prayer Settings";
    windowControls(QStringLiteral("Prayer Settings$"));
    key(QStringLiteral("alt+n"));
    const Control settingsTabs = reachTabs("shift+Tab", 3);
    ASSERT_FALSE(settingsTabs.path.isEmpty()) << "Shift+Tab does not reach the tabs";
    EXPECT_EQ(settingsTabs.name.toStdString(), "Location");
    {
        SCOPED_TRACE("Prayer Settings");
        expectPageNamed(settingsTabs);
    }
    key(QStringLiteral("Escape"));
}

// A screen reader hears the focus only where it is. With the Daily page shown, the clock set
// forward by a day and then Dhuhr's athan refill the Monthly and Yearly lists on their hidden
// pages: no list row takes the focus, nor anything that is not on the screen, at the start, at
// the jump or at the athan. The clock is libfaketime's, moved as a clock set moves it.
TEST_F(ScreenReader, RefilledHiddenListsTakeNoFocusAtAClockJumpOrAnAthan) {
    QString library;
    for (const QFileInfo& lib :
         QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(lib.filePath() + QStringLiteral("/faketime/libfaketimeMT.so.1")))
            library = lib.filePath() + QStringLiteral("/faketime/libfaketimeMT.so.1");
    ASSERT_FALSE(library.isEmpty()) << "install the Debian package faketime";
    const QString clockFile = dir.filePath(QStringLiteral("faketime"));
    const auto setClock = [&](const char* spec) {
        QFile f(clockFile);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(QByteArray(spec) + '\n') > 0;
    };
    // The day before, far from any prayer.
    ASSERT_TRUE(setClock("@2024-03-09 10:00:00"));
    ASSERT_TRUE(accessible->followFocus());
    ASSERT_TRUE(accessible->listenAsScreenReader());
    ASSERT_TRUE(accessible->listen({QStringLiteral("object:property-change:accessible-name")}));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallix.alerts.info=true"));
    const QStringList faked{QStringLiteral("LD_PRELOAD"), QStringLiteral("FAKETIME_TIMESTAMP_FILE"),
                            QStringLiteral("FAKETIME_CACHE_DURATION"),
                            QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC")};
    env.insert(faked[0], library);
    env.insert(faked[1], clockFile);
    env.insert(faked[2], QStringLiteral("1"));
    env.insert(faked[3], QStringLiteral("1")); // Qt's timers run on the real monotonic clock
    const Wid main = startProgram();
    for (const QString& name : faked) // the clock is the program's alone
        env.remove(name);
    ASSERT_NE(main, 0u);
    activate(main);

    // A name that tells that day of March 2024, in the locale's long date.
    const auto namesDay = [](const QString& name, int day) {
        return name.contains(QStringLiteral("March")) && name.contains(QStringLiteral("2024")) &&
               name.contains(QRegularExpression(QStringLiteral("\\b0?%1\\b").arg(day)));
    };
    // Whether a control was renamed to tell that day.
    // (The event names the object; its name is asked, as a screen reader does.)
    const auto renamedTo = [&](int day) {
        QSet<QString> renamed;
        for (const AccessibleTree::Event& e : accessible->events())
            if (e.kind == QStringLiteral("PropertyChange") &&
                e.detail == QStringLiteral("accessible-name") && !renamed.contains(e.source)) {
                renamed.insert(e.source);
                if (namesDay(accessible->nameOf(e), day))
                    return true;
            }
        return false;
    };
    // The Daily page shows, its frame named by the day.
    const QList<Control> shown = windowControls(QStringLiteral("^Tallix Time - "));
    const auto dailyFrame = std::find_if(shown.begin(), shown.end(), [&](const Control& c) {
        return c.showing && namesDay(c.name, 9);
    });
    ASSERT_NE(dailyFrame, shown.end()) << "the Daily page does not show March 9";
    ASSERT_FALSE(renamedTo(10));
    EXPECT_EQ(shown.end(), std::find_if(shown.begin(), shown.end(), [](const Control& c) {
                  return c.showing && c.name == QStringLiteral("Yearly") && c.roleId != kPageTab;
              })) << "the Yearly list shows";

    // Every object that took the focus from the given one on that is a list row or is off the
    // screen, one a line.
    const auto misplaced = [&](qsizetype from) {
        QStringList lines;
        const QList<Control> taken = accessible->focusTaken(program->processId());
        for (qsizetype i = from; i < taken.size(); ++i)
            if (taken[i].role == QStringLiteral("list item") || !taken[i].showing)
                lines << taken[i].role + QStringLiteral(" \"") + taken[i].name +
                             QStringLiteral("\"") + (taken[i].showing ? "" : " (not showing)");
        return lines.join(u'\n').toStdString();
    };
    EXPECT_EQ(misplaced(0), "") << "at the start";
    // The rows of the lists on hidden pages: none says it has the focus or shows (the Yearly
    // list's current row said both), one a line.
    const auto hiddenRowsTold = [&](const QList<Control>& controls) {
        QStringList lines;
        QList<const Control*> around; // the controls around each, by depth
        for (const Control& c : controls) {
            around.resize(std::min<qsizetype>(around.size(), c.depth));
            const Control* list = around.isEmpty() ? nullptr : around.last();
            if (list && list->role == QStringLiteral("list") && !list->showing &&
                (c.focused || c.showing))
                lines << list->name + QStringLiteral(": \"") + c.name.section(u'\t', 0, 0) +
                             QStringLiteral("\"") + (c.focused ? " focused" : "") +
                             (c.showing ? " showing" : "");
            around << &c;
        }
        return lines.join(u'\n').toStdString();
    };
    EXPECT_EQ(hiddenRowsTold(shown), "") << "at the start";

    // The clock set forward to the next day, 40 s before Dhuhr: the day is shown anew.
    const qsizetype beforeJump = accessible->focusTaken(program->processId()).size();
    ASSERT_TRUE(setClock("@2024-03-10 12:31:20"));
    ASSERT_TRUE(WaitFor([&] { return renamedTo(10); }, kStep))
        << "the clock's jump did not show the next day";
    EXPECT_EQ(misplaced(beforeJump), "") << "at the clock's jump";
    EXPECT_EQ(hiddenRowsTold(windowControls(QStringLiteral("^Tallix Time - "))), "")
        << "after the clock's jump";

    // Dhuhr's athan, its balloon shown after the day is refreshed.
    const qsizetype beforeAthan = accessible->focusTaken(program->processId()).size();
    ASSERT_TRUE(WaitFor([&] { return dhuhrSounded(); }, kStep * 3))
        << readLog(QStringLiteral("tallix-time")).toStdString();
    ASSERT_TRUE(WaitFor(
        [&] {
            const QList<Control> windows = accessible->windows(program->processId());
            return std::any_of(windows.begin(), windows.end(), [](const Control& w) {
                return w.roleId == AccessibleTree::kNotification && w.showing;
            });
        },
        kStep))
        << "no balloon after the athan";
    EXPECT_EQ(misplaced(beforeAthan), "") << "at the athan";
    EXPECT_EQ(program->state(), QProcess::Running);
}

// F6 takes the keyboard to the speaker in the status bar: a screen reader hears it as the
// volume's slider with the sound server's level, and hears the level another program sets.
TEST_F(ScreenReader, TheSpeakerIsHeardAsTheVolumesSliderWithItsLevel) {
    ASSERT_TRUE(ToolInstalled(QStringLiteral("pulseaudio"), "pulseaudio"));
    PulseServer pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << why.toStdString();
    ASSERT_TRUE(pulse.setSinkVolume(40));
    pulse.addClientEnvironment(env);
    ASSERT_TRUE(accessible->followFocus());
    ASSERT_TRUE(accessible->listen({QStringLiteral("object:property-change:accessible-value")}));
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);

    // F6 round the window's parts until the focus is in the status bar's volume.
    Control speaker;
    for (int press = 0; press < 3 && speaker.path.isEmpty(); ++press) {
        const qsizetype before = accessible->focusTaken(program->processId()).size();
        activate(main);
        key(QStringLiteral("F6"));
        WaitFor(
            [&] {
                const QList<Control> taken = accessible->focusTaken(program->processId());
                for (qsizetype i = before; i < taken.size(); ++i)
                    if (taken[i].name.startsWith(QStringLiteral("Volume")))
                        speaker = taken[i];
                return !speaker.path.isEmpty();
            },
            kStep / 3);
    }
    ASSERT_FALSE(speaker.path.isEmpty()) << "F6 does not reach the volume";
    EXPECT_EQ(speaker.role.toStdString(), "slider") << speaker.name.toStdString();
    const auto value = [&] { return accessible->valueOf(program->processId(), speaker.path); };
    EXPECT_TRUE(WaitFor([&] { return value() == std::optional<double>(40); }, kStep))
        << value().value_or(-1);

    // Another program sets the level: the speaker tells its new value.
    ASSERT_TRUE(pulse.setSinkVolume(25));
    EXPECT_TRUE(WaitFor(
        [&] {
            const QList<AccessibleTree::Event> heard = accessible->events();
            return std::any_of(heard.begin(), heard.end(),
                               [&](const AccessibleTree::Event& e) {
                                   return e.kind == QStringLiteral("PropertyChange") &&
                                          e.detail == QStringLiteral("accessible-value") &&
                                          e.source == speaker.path;
                               }) &&
                   value() == std::optional<double>(25);
        },
        kStep))
        << value().value_or(-1);
    stopProgram();
}

// The tray menu's Mute All (opened on the window from the keyboard) is a check menu item to a
// screen reader, which says whether it is checked: not at first, checked once it is chosen.
TEST_F(ScreenReader, MuteAllIsACheckMenuItemThatTellsItsState) {
    ASSERT_TRUE(accessible->followFocus());
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    // The menu opened with Shift+F10 and Down pressed until Mute All takes the focus.
    const auto muteAll = [&] {
        Control item;
        activate(main);
        key(QStringLiteral("shift+F10"));
        if (!WaitFor([&] { return menuShown(); }, kStep))
            return item;
        for (int press = 0; press < 12 && item.path.isEmpty(); ++press) {
            const qsizetype before = accessible->focusTaken(program->processId()).size();
            key(QStringLiteral("Down"));
            WaitFor(
                [&] {
                    const QList<Control> taken = accessible->focusTaken(program->processId());
                    for (qsizetype i = before; i < taken.size(); ++i)
                        if (taken[i].name == QStringLiteral("Mute All"))
                            item = taken[i];
                    return taken.size() > before;
                },
                kStep / 3);
        }
        return item;
    };
    Control item = muteAll();
    ASSERT_FALSE(item.path.isEmpty()) << "Mute All never took the focus";
    EXPECT_EQ(item.roleId, AccessibleTree::kCheckMenuItem) << item.role.toStdString();
    EXPECT_EQ(item.role.toStdString(), "check menu item");
    EXPECT_FALSE(item.checked);

    key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return stored(QStringLiteral("MuteAll")) == u'1'; }, kStep));
    ASSERT_TRUE(WaitFor([&] { return !menuShown(); }, kStep));
    item = muteAll();
    ASSERT_FALSE(item.path.isEmpty()) << "Mute All never took the focus again";
    EXPECT_EQ(item.roleId, AccessibleTree::kCheckMenuItem);
    EXPECT_TRUE(item.checked);
    key(QStringLiteral("Escape"));
}

// At Dhuhr the tray shows its balloon: a screen reader meets a notification named by its
// title, telling its text, with a close button that says so.
TEST_F(ScreenReader, TheBalloonIsANamedNotification) {
    // A minute and more before Dhuhr, room for a slow start.
    startTheClockBeforeDhuhr(30000);
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    Control balloon;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Control& w : accessible->windows(program->processId()))
                if (w.roleId == AccessibleTree::kNotification && w.showing)
                    balloon = w;
            return !balloon.path.isEmpty();
        },
        kStep * 6))
        << "no balloon on the accessibility bus";
    EXPECT_EQ(balloon.name, QStringLiteral("Tallix Time"));
    EXPECT_EQ(balloon.description, QStringLiteral("It is now time to pray Dhuhr."));
    QList<Control> inside;
    WaitFor(
        [&] {
            inside = accessible->controls(program->processId(), QStringLiteral("^Tallix Time$"));
            return !namesOf(inside, kPushButton).isEmpty();
        },
        kStep);
    EXPECT_EQ(shown(namesOf(inside, kPushButton)), shown({QStringLiteral("Close")}));
}

} // namespace
