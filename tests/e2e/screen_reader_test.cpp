// What a screen reader meets in the real program on an X11 desktop, read over the accessibility
// bus as it reads it: each window's role (a frame or a dialog) and whether it is modal, the
// names of its buttons, page tabs and lists, the calendars' selected day with its Islamic dates
// (heard as the keyboard moves it), the moon picture, the coming prayer and the tray's balloon.
#include "accessible_tree.h"
#include "desktop_session.h"

#include <QCalendar>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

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
    for (const char* name : {"Play Athan", "Stop Athan", "Select Fajr Athan", "Select Ishaa Athan",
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
    expectWindow("About", windowControls(QStringLiteral("^About Tallix Time$")),
                 AccessibleTree::kDialog, true);
    clickIn(about, 100, 100);
    EXPECT_TRUE(WaitFor([&] { return viewable(main); }, kStep));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// The day before the battle of Badr (17 Ramadan), one step of the keyboard to the right: the
// screen reader hears the calendar's new day with the event's name, as the keys move it.
TEST_F(ScreenReader, HearsTheIslamicDatesOfTheDayTheKeyboardSelects) {
    const QDate badr = QCalendar(QCalendar::System::IslamicCivil).dateFromParts(1448, 9, 17);
    ASSERT_TRUE(badr.isValid());
    env.insert(QStringLiteral("TALLIX_CLOCK_START"),
               badr.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T10:00:00"));
    // What a screen reader listens to, registered before the program starts.
    ASSERT_TRUE(
        accessible->listen({QStringLiteral("Object:PropertyChange:AccessibleName"),
                      QStringLiteral("Object:StateChanged:Focused"), QStringLiteral("Focus:")}));
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    const QString event = QStringLiteral("Battle of Badr (2 A.H.)");
    const QString year = QString::number(badr.year());

    // The calendars, each named by its selected day; neither tells an event yet.
    activate(main);
    key(QStringLiteral("alt+m"));
    QList<Control> calendars;
    ASSERT_TRUE(WaitFor(
        [&] {
            calendars.clear();
            for (const Control& c :
                 accessible->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.showing && c.roleId == AccessibleTree::kFiller &&
                    (c.name.contains(year) || c.name.contains(QStringLiteral("1448"))))
                    calendars << c;
            return calendars.size() == 2;
        },
        kStep))
        << calendars.size() << " calendars shown";
    for (const Control& c : calendars)
        EXPECT_FALSE(c.name.contains(event)) << c.name.toStdString();

    // A click in the calendar's bottom margin gives it the focus and selects no day.
    const QRect r = calendars.first().onScreen;
    x({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(r.center().x()),
       QString::number(r.bottom()), QStringLiteral("click"), QStringLiteral("1")});
    Control focused;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Control& c :
                 accessible->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.focused && c.path == calendars.first().path)
                    focused = c;
            return !focused.path.isEmpty();
        },
        kStep))
        << "the calendar takes no focus";
    EXPECT_FALSE(focused.name.contains(event))
        << "the click moved the day: " << focused.name.toStdString();

    key(QStringLiteral("Right"));
    // Both calendars now carry it.
    int carrying = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            carrying = 0;
            for (const Control& c :
                 accessible->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
                if (c.roleId == AccessibleTree::kFiller && c.name.contains(event))
                    ++carrying;
            return carrying == 2;
        },
        kStep))
        << carrying << " calendars name the event";
    // And the screen reader heard it as the key moved the day: the event names the object,
    // the reader then asks it for its name.
    const auto heardIt = [&] {
        const QList<AccessibleTree::Event> heard = accessible->events();
        return std::any_of(heard.begin(), heard.end(), [&](const auto& e) {
            return e.kind == QStringLiteral("PropertyChange") &&
                   e.detail == QStringLiteral("accessible-name") && e.source == focused.path &&
                   accessible->nameOf(e).contains(event);
        });
    };
    EXPECT_TRUE(WaitFor(heardIt, kStep))
        << "the screen reader does not hear the day's event; it heard: " <<
        [&] {
            QStringList lines;
            for (const auto& e : accessible->events())
                lines << e.kind + u' ' + e.detail + u' ' + e.value + u' ' + e.source;
            return lines.join(u'\n').toStdString();
        }()
        << "\nthe calendar: " << focused.path.toStdString();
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
