#pragma once
// Reads a running program's controls from outside, as a screen reader does: over the desktop's
// accessibility bus (AT-SPI), which the session bus's org.a11y.Bus names. Each question is a
// D-Bus call to the program; a program that does not answer within the call's deadline gives
// nothing.
#include <QDBusConnection>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class AccessibleEventListener;

class AccessibleTree {
public:
    // Connects to the accessibility bus of the session bus at that address and switches
    // accessibility on for the programs that start on it.
    explicit AccessibleTree(const QString& sessionBusAddress);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    bool connected() const;

    // A control as the program describes it, with its place on the screen.
    struct Control {
        QString name;
        QString description;
        QString role;    // as the program words it
        int roleId = -1; // as a screen reader takes it (AT-SPI's role numbers below)
        QRect onScreen;
        bool showing = false;
        bool focused = false;
        bool focusable = false;
        bool modal = false;
        bool checked = false;
        // The names of the objects that label it and are not around it (a screen reader says
        // those before the control; a frame around it it has said already).
        QStringList labels;
        int depth = 0;  // 0 for the window itself
        QString path;   // the object's path on the bus, as its events name it
        QString parent; // its parent's path (by control() and focusTaken())
    };
    // The controls of the program's top-level windows whose names match the pattern, depth
    // first; empty while the program is not on the bus or has no such window.
    QList<Control> controls(qint64 pid, const QString& windowName);
    // The program's top-level windows alone.
    QList<Control> windows(qint64 pid);
    // One object of the program's by its path, with the names of all that label it and its
    // parent's path; nullopt while the program is not on the bus.
    std::optional<Control> control(qint64 pid, const QString& path);
    // What the object shows through its text interface (where a screen reader reads the value
    // of a list); nullopt when it offers none.
    std::optional<QString> text(qint64 pid, const QString& path);

    // What a screen reader asks to be told: the program hears of it as it starts (or soon
    // after), and from then on sends those events. Event names as the bus spells them
    // ("Object:PropertyChange:AccessibleName", "Focus:").
    bool listen(const QStringList& events);
    struct Event {
        QString kind;   // the signal: "PropertyChange", "StateChanged", "Focus"...
        QString detail; // "accessible-name", "focused"...
        QString value;  // a name changed to, as text
        int detail1 = 0;
        QString source;  // the sender's object path
        QString service; // the sender on the bus
    };
    // The events heard so far (the bus is read meanwhile).
    QList<Event> events();
    // The name the object an event came from has now (what a screen reader asks next).
    QString nameOf(const Event& event);

    // A question of an object's text interface, as a screen reader asks it: GetTextAtOffset,
    // GetTextBeforeOffset, GetTextAfterOffset (offset, boundary type 0-6) or GetStringAtOffset
    // (offset, granularity 0-4). The piece and its range; nullopt when the program gave no
    // answer within the call's deadline or refused the question.
    struct TextPiece {
        QString text;
        int start = -1;
        int end = -1;
    };
    std::optional<TextPiece> textPiece(qint64 pid, const QString& path, const QString& method,
                                       int offset, uint kind);
    // GetCharacterAtOffset: the character's code; nullopt as above.
    std::optional<int> characterAt(qint64 pid, const QString& path, int offset);
    // The run of text with the same attributes around the offset (GetAttributeRun), as a screen
    // reader reads a line run by run; nullopt as above.
    std::optional<std::pair<int, int>> attributeRun(qint64 pid, const QString& path, int offset);
    // Where the characters from start to end show on the screen (GetRangeExtents); nullopt as
    // above.
    std::optional<QRect> rangeExtents(qint64 pid, const QString& path, int start, int end);
    // GetText (start, end); nullopt as above.
    std::optional<QString> textBetween(qint64 pid, const QString& path, int start, int end);
    // The caret's offset and the first selection's range (its start and end are the caret's
    // where nothing is selected); nullopt as above.
    struct Selection {
        int caret = -1;
        int start = -1;
        int end = -1;
        int characters = -1; // the text's length as the program counts it
    };
    std::optional<Selection> selection(qint64 pid, const QString& path);

    // The value an object of the program shows (a slider's), as a screen reader reads it; none
    // when it has no value.
    std::optional<double> valueOf(qint64 pid, const QString& path);

    // AT-SPI's numbers of the roles the tests look for.
    static constexpr int kDialog = 16;
    static constexpr int kFiller = 20;
    static constexpr int kFrame = 23;
    static constexpr int kWindow = 69;
    static constexpr int kNotification = 101;
    static constexpr int kComboBox = 11;
    static constexpr int kImage = 27;
    static constexpr int kTable = 55;
    static constexpr int kTableCell = 56;
    static constexpr int kLink = 88;
    static constexpr int kCheckMenuItem = 8;
    static constexpr int kText = 61;

    // Listens as a screen reader does: registers with the bus's registry for focus changes and
    // window activation and takes those events as they come, for as long as this lives. A
    // program started after learns of the listener as it joins the bus; one running learns of it
    // from the registry. Whether the registry took both.
    bool listenAsScreenReader();
    // How many focus or activation events of the program's the listener has heard.
    int eventsHeard(qint64 pid);

    // Listens, as a screen reader does, for the objects that take the focus; programs that
    // start afterwards tell them. False when the bus's registry refused the listener.
    bool followFocus();
    // The objects of the program that took the focus since followFocus, in order, with their
    // name, role (roleId too), parent, whether they showed and were checked as they were at
    // that moment.
    QList<Control> focusTaken(qint64 pid);

private:
    struct Ref {
        QString service;
        QString path;
    };
    QList<Ref> children(const Ref& ref);
    QString name(const Ref& ref);
    QString role(const Ref& ref);
    QString parentPath(const Ref& ref);
    std::optional<Ref> application(qint64 pid);
    // The same, looked up once for the many questions of a text.
    std::optional<Ref> textApplication(qint64 pid);
    Control describe(const Ref& ref);
    void collect(const Ref& ref, int depth, QList<Control>* out, QStringList ancestors = {});

    friend class AccessibleEventListener;
    struct Focus {
        QString service;
        Control control;
    };

    QDBusConnection bus_;
    AccessibleEventListener* listener_ = nullptr;
    QMap<QString, qint64> processes_; // a sender on the bus -> its process
    QList<Focus> focus_;
    bool followingFocus_ = false;        // followFocus() was called
    QMap<qint64, QString> textServices_; // a process -> its name on the bus
};
