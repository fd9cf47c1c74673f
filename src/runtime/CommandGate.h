#pragma once
// The commands a user (or a desktop acting for one) gives the program from outside its own
// flow: a click on the tray icon, on an item of a menu (the menu bar, the tray's menu as the
// program pops it up or as the desktop draws it over the bus), on the toolbar. Many handlers
// run the event loop (DoEvents) before they act; a command taken off the queue there would run
// inside the running one, and a flood of clicks would nest without end.
//
// So they run one at a time. A command asked for while another runs waits and is run from the
// event loop after the running one has returned, one per turn, in the order they came. A
// command of a kind already waiting is that command again: it is not queued twice. A toggle
// (Mute All, a stored switch) clicked again while its first click still waits takes that
// click back: the two clicks leave the switch as it was, as two clicks given one after
// another would.
//
// A window that waits for the user (a modal form, a message box), and a wait for another
// process (RunWhileWaiting), open a turn of their own: commands run inside, one at a time
// again, and a command that waited outside runs there. A dialog's opener asked again so finds
// the dialog open and brings it forward; a second print is told that one is under way.
#include <QString>
#include <cstddef>
#include <functional>

class QAction;
class QObject;

namespace runtime {

enum class Repeat {
    Once,   // a command again while it waits is the same command
    Toggle, // a command again while it waits takes it back
};

// Runs the command now when none runs in the current turn; else keeps it (see above). True
// when it ran now.
bool RunCommand(const QString& kind, const std::function<void()>& command,
                Repeat repeat = Repeat::Once);

// Runs the command, through RunCommand under the action's name, each time the action is
// triggered (a click on it in a menu, its shortcut, the desktop's menu over the bus), while
// the context lives. A checkable action's check is the command's to set: the flip Qt gives it
// on the click is taken back at once.
void OnCommand(QAction* action, QObject* context, std::function<void()> command,
               Repeat repeat = Repeat::Once);
template <class T>
void OnCommand(QAction* action, T* context, void (T::*handler)(), Repeat repeat = Repeat::Once) {
    OnCommand(
        action, context, [context, handler] { (context->*handler)(); }, repeat);
}

// Holds the current turn for as long as it lives, as a running command does: the event loop run
// from inside a handler (DoEvents), whether a command's, the clock's or the athan's, runs no
// command of the user's; one asked for meanwhile waits until the handler has returned.
class CommandHold {
public:
    CommandHold();
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;

private:
    std::size_t turn_;
    bool was_;
};

// Opens a turn of its own for as long as it lives: a window that waits for the user, a wait
// for another process.
class CommandTurn {
public:
    CommandTurn();
    ~CommandTurn();
    CommandTurn(const CommandTurn&) = delete;
    CommandTurn& operator=(const CommandTurn&) = delete;
};

} // namespace runtime
