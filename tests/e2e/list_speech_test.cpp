// What a screen reader hears of the settings dialogs' lists in the real program on an X11
// desktop, read from the accessibility bus as it reads them. A drop-down list that takes the
// focus is heard with its label and its value: a screen reader takes the value of a list that
// takes no typing from its text, as the label names it already. Each value an arrow key moves
// it to is told as it happens, by the list's item of that value taking the focus (a new name
// of the list itself it leaves unsaid). Moving through the countries tells each country moved
// to and never the city list the program refills beside it; a list the focus enters tells its
// selected row.
#include "accessible_tree.h"
#include "desktop_session.h"

#include <QMap>

namespace {

using Control = AccessibleTree::Control;

class ListSpeech : public Desktop {
protected:
    ListSpeech() { withAccessibility = true; }

    // The program started with a screen reader following the focus, and a dialog opened by
    // its keys from the main window.
    Wid openDialog(const char* keys, const QString& title) {
        EXPECT_TRUE(accessible->followFocus()) << "the accessibility bus takes no listener";
        const Wid main = startProgram();
        if (!main)
            return 0;
        activate(main);
        key(QString::fromLatin1(keys));
        const Wid dialog = waitForWindow(title);
        // Its controls are on the bus.
        WaitFor([&] { return accessible->controls(program->processId(), title).size() > 1; },
                kStep);
        return dialog;
    }

    qsizetype focusCount() { return accessible->focusTaken(program->processId()).size(); }
    // The first object that took the focus after the first `from` that the test accepts;
    // an empty path when none came within the deadline.
    Control focusAfter(qsizetype from, const std::function<bool(const Control&)>& wanted,
                       int deadline = kStep) {
        Control found;
        WaitFor(
            [&] {
                const QList<Control> taken = accessible->focusTaken(program->processId());
                for (qsizetype i = from; i < taken.size(); ++i)
                    if (wanted(taken[i])) {
                        found = taken[i];
                        return true;
                    }
                return false;
            },
            deadline);
        return found;
    }
    // What took the focus since `from`, one a line, for a failure's message.
    std::string focusSince(qsizetype from) {
        QStringList lines;
        const QList<Control> taken = accessible->focusTaken(program->processId());
        for (qsizetype i = from; i < taken.size(); ++i)
            lines << taken[i].role + QStringLiteral(" \"") + taken[i].name + u'"';
        return lines.join(u'\n').toStdString();
    }
    QString nameNow(const QString& path) {
        const auto c = accessible->control(program->processId(), path);
        return c ? c->name : QString();
    }

    // The drop-down list that has the focus, as a screen reader meets it: its label, its value
    // as its text; then an arrow key (Down, or Up at the list's end) and the new value told.
    // The labels it was heard with.
    QStringList expectListHeard(const Control& focused) {
        const auto combo = accessible->control(program->processId(), focused.path);
        if (!combo) {
            ADD_FAILURE() << "the program left the bus";
            return {};
        }
        SCOPED_TRACE("the list labelled \"" + combo->labels.join(u'|').toStdString() + '"');
        EXPECT_FALSE(combo->labels.join(QString()).trimmed().isEmpty()) << "no label";
        EXPECT_FALSE(combo->name.isEmpty()) << "no value";
        const std::optional<QString> text = accessible->text(program->processId(), combo->path);
        EXPECT_TRUE(text.has_value()) << "the value is not offered as its text";
        if (text) {
            EXPECT_EQ(text->toStdString(), combo->name.toStdString());
        }

        const QString before = combo->name;
        QString after;
        for (const char* move : {"Down", "Up"}) {
            const qsizetype from = focusCount();
            key(QString::fromLatin1(move));
            if (!WaitFor(
                    [&] {
                        after = nameNow(combo->path);
                        return after != before;
                    },
                    kStep / 6))
                continue;
            const Control told = focusAfter(
                from, [&](const Control& c) { return c.path != combo->path && c.name == after; },
                kStep / 3);
            EXPECT_FALSE(told.path.isEmpty())
                << "the move from \"" << before.toStdString() << "\" to \"" << after.toStdString()
                << "\" is not told; the focus went to:\n"
                << focusSince(from);
            break;
        }
        EXPECT_NE(after.toStdString(), before.toStdString()) << "the keys move no value";
        return combo->labels;
    }

    // Tabs through the dialog's page from where the focus is, checking each drop-down list
    // that takes no typing, until the lists of these labels (and as many of each) were met.
    void expectListsHeard(const QMap<QString, int>& labels, int stops) {
        QMap<QString, int> left = labels;
        QString last;
        for (int stop = 0; stop < stops && !left.isEmpty(); ++stop) {
            const qsizetype from = focusCount();
            key(QStringLiteral("Tab"));
            const Control now = focusAfter(
                from, [&](const Control& c) { return c.path != last; }, kStep / 3);
            if (now.path.isEmpty())
                continue;
            last = now.path;
            if (now.role != QStringLiteral("combo box"))
                continue;
            // A list that takes typing shows its value in its text box, which tells it; any
            // other list is checked, and those of the labels looked for.
            const auto combo = accessible->control(program->processId(), now.path);
            const auto lookedFor = [&](const QStringList& labels) {
                for (const QString& label : labels)
                    if (left.contains(label))
                        return label;
                return QString();
            };
            if (!combo || (lookedFor(combo->labels).isEmpty() &&
                           !accessible->text(program->processId(), now.path)))
                continue;
            const QString label = lookedFor(expectListHeard(now));
            if (!label.isEmpty() && --left[label] == 0)
                left.remove(label);
        }
        EXPECT_TRUE(left.isEmpty())
            << "lists not met: " << QStringList(left.keys()).join(u'|').toStdString();
    }
};

// Prayer Settings: the zone list and the daylight-saving list of the first page, the minutes
// and the rounding of the second.
TEST_F(ListSpeech, PrayerSettingsListsAreHeardWithTheirValueAndEachNewValue) {
    const QString title = QStringLiteral("Prayer Settings$");
    ASSERT_NE(openDialog("ctrl+s", title), 0u) << "no Prayer Settings";
    // Time Zone by its key, then on to the daylight-saving list.
    const qsizetype from = focusCount();
    key(QStringLiteral("alt+z"));
    const Control zone =
        focusAfter(from, [](const Control& c) { return c.role == QStringLiteral("combo box"); });
    ASSERT_FALSE(zone.path.isEmpty()) << "Time Zone takes no focus:\n" << focusSince(from);
    EXPECT_TRUE(expectListHeard(zone).contains(QStringLiteral("Time Zone")));
    expectListsHeard({{QStringLiteral("Automatic Adjust"), 1}}, 8);

    // The second page, by its tab's key (a list takes Ctrl+Tab as a letter to look for).
    key(QStringLiteral("alt+c"));
    expectListsHeard({{QStringLiteral("Minute(s) after Sunset"), 1},
                      {QStringLiteral("Minute(s) after Zawal"), 1},
                      {QStringLiteral("Seconds Rounding"), 1}},
                     40);
}

// Preferences: the minutes before and after each of the six times on the Reminders page.
TEST_F(ListSpeech, ReminderListsAreHeardWithTheirValueAndEachNewValue) {
    const QString title = QStringLiteral("Preferences$");
    ASSERT_NE(openDialog("ctrl+p", title), 0u) << "no Preferences";
    key(QStringLiteral("ctrl+Tab"));
    key(QStringLiteral("ctrl+Tab"));
    QMap<QString, int> lists;
    for (const char* prayer : {"Fajr", "Shurooq", "Dhuhr", "Asr", "Maghrib", "Ishaa"})
        lists.insert(QString::fromLatin1(prayer), 2);
    expectListsHeard(lists, 40);
}

// The place lists: entering Countries tells its selected row, moving through it tells each
// country and never the city list, whose rows the program changes meanwhile; entering the
// city list tells its selected row.
TEST_F(ListSpeech, CountriesAreHeardAsTheKeysMoveAndTheCitiesListIsNot) {
    const QString title = QStringLiteral("Prayer Settings$");
    ASSERT_NE(openDialog("ctrl+s", title), 0u) << "no Prayer Settings";
    QString countries, cities, countryBox, cityBox;
    for (const Control& c : accessible->controls(program->processId(), title)) {
        if (c.role == QStringLiteral("list") && c.name == QStringLiteral("Countries"))
            countries = c.path;
        if (c.role == QStringLiteral("list") && c.name == QStringLiteral("Cities"))
            cities = c.path;
        if (c.role == QStringLiteral("combo box") && c.labels.contains(QStringLiteral("Country")))
            countryBox = c.path;
        if (c.role == QStringLiteral("combo box") && c.labels.contains(QStringLiteral("City")))
            cityBox = c.path;
    }
    ASSERT_FALSE(countries.isEmpty() || cities.isEmpty() || countryBox.isEmpty() ||
                 cityBox.isEmpty())
        << "the place lists are not on the bus";
    // A row of that list that took the focus, named as the list's box shows it (a city's row
    // adds its province: "Arlington, Texas").
    const auto rowOf = [this](const QString& list, const QString& box) {
        return [this, list, box](const Control& c) {
            const QString shown = nameNow(box).trimmed();
            return c.parent == list && !shown.isEmpty() &&
                   (c.name == shown || c.name.startsWith(shown + u','));
        };
    };

    qsizetype from = focusCount();
    key(QStringLiteral("alt+n"));
    EXPECT_FALSE(focusAfter(from, rowOf(countries, countryBox)).path.isEmpty())
        << "entering Countries names no row (the selected one, \""
        << nameNow(countryBox).toStdString() << "\"); the focus went to:\n"
        << focusSince(from);

    const qsizetype moving = focusCount();
    for (const char* move : {"Down", "Down", "Down", "Up", "Up", "Up"}) {
        SCOPED_TRACE(move);
        const QString before = nameNow(countryBox);
        from = focusCount();
        key(QString::fromLatin1(move));
        ASSERT_TRUE(WaitFor([&] { return nameNow(countryBox) != before; }, kStep))
            << "the country does not change";
        EXPECT_FALSE(focusAfter(from, rowOf(countries, countryBox)).path.isEmpty())
            << "\"" << nameNow(countryBox).toStdString() << "\" is not told; the focus went to:\n"
            << focusSince(from);
    }
    // Nothing of the city list took the focus meanwhile (its rows as they were then: a country
    // moved to refills it).
    const QList<Control> taken = accessible->focusTaken(program->processId());
    for (qsizetype i = moving; i < taken.size(); ++i) {
        EXPECT_FALSE(taken[i].path == cities || taken[i].parent == cities)
            << "the city list took the focus: " << taken[i].role.toStdString() << " \""
            << taken[i].name.toStdString() << '"';
    }

    from = focusCount();
    key(QStringLiteral("Tab"));
    EXPECT_FALSE(focusAfter(from, rowOf(cities, cityBox)).path.isEmpty())
        << "entering the city list names no row (the selected one, \""
        << nameNow(cityBox).toStdString() << "\"); the focus went to:\n"
        << focusSince(from);
}

// The place's lists that take typing, entered by the keys: a screen reader hears the value once,
// as the list takes the focus. Nothing else tells it before: the text box selects its text as
// the keys enter it, and that selection, told first, was read out by itself ("Slovenia"), then
// the list with its label and value ("Country editable combo box. Slovenia.").
TEST_F(ListSpeech, PlaceBoxesTellTheirValueOnceAsTheKeysEnterThem) {
    ASSERT_TRUE(accessible->listen({QStringLiteral("object:text-selection-changed")}));
    const QString title = QStringLiteral("Prayer Settings$");
    ASSERT_NE(openDialog("ctrl+s", title), 0u) << "no Prayer Settings";
    struct Entry {
        const char* keys;
        const char* label;
    };
    for (const Entry& entry : {Entry{"alt+y", "Country"}, Entry{"alt+i", "City"},
                               Entry{"shift+Tab", "Country"}, Entry{"Tab", "City"}}) {
        SCOPED_TRACE(std::string(entry.keys) + " to " + entry.label);
        const QString label = QString::fromLatin1(entry.label);
        const qsizetype from = focusCount();
        const qsizetype before = accessible->events().size();
        key(QString::fromLatin1(entry.keys));
        const Control box = focusAfter(from, [&](const Control& c) {
            if (c.role != QStringLiteral("combo box"))
                return false;
            const auto labelled = accessible->control(program->processId(), c.path);
            return labelled && labelled->labels.contains(label);
        });
        ASSERT_FALSE(box.path.isEmpty()) << "the list takes no focus:\n" << focusSince(from);
        EXPECT_FALSE(box.name.trimmed().isEmpty()) << "the list tells no value";
        // Whatever the program told before its focus is in by now (the bus keeps the order of
        // one sender's signals): no selection of the list's text box.
        const QList<AccessibleTree::Event> heard = accessible->events();
        for (qsizetype i = before; i < heard.size(); ++i) {
            if (heard[i].kind != QStringLiteral("TextSelectionChanged"))
                continue;
            const auto source = accessible->control(program->processId(), heard[i].source);
            EXPECT_FALSE(source && source->parent == box.path)
                << "the selection of its text box (" << source->role.toStdString()
                << ") was told as the keys entered the list \"" << box.name.toStdString()
                << "\": its value is heard twice";
        }
        // A selection the keys make in it afterwards is told.
        const qsizetype selecting = accessible->events().size();
        key(QStringLiteral("shift+Left"));
        EXPECT_TRUE(WaitFor(
            [&] {
                const QList<AccessibleTree::Event> now = accessible->events();
                for (qsizetype i = selecting; i < now.size(); ++i)
                    if (now[i].kind == QStringLiteral("TextSelectionChanged"))
                        if (const auto source =
                                accessible->control(program->processId(), now[i].source))
                            if (source->parent == box.path)
                                return true;
                return false;
            },
            kStep / 3))
            << "Shift+Left in the list's text box is not told";
    }
}

} // namespace
