#include "CommandGate.h"

#include <QAction>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

struct Waiting {
    QString kind;
    std::function<void()> command;
};

// Whether a command runs, per turn: the program's own event loop first, then one per window
// waiting for the user or wait for another process, innermost last.
std::vector<bool> gRunning{false};
QList<Waiting> gWaiting;
bool gScheduled = false;

void runNow(const std::function<void()>& command) {
    const std::size_t turn = gRunning.size() - 1;
    gRunning[turn] = true;
    command();
    // The windows the command opened have closed by now: their turns are gone.
    if (turn < gRunning.size())
        gRunning[turn] = false;
}

void scheduleWaiting();

void runWaiting() {
    gScheduled = false;
    // Taken off the queue by a running command's DoEvents: its return schedules again.
    if (gWaiting.isEmpty() || gRunning.back())
        return;
    const Waiting next = gWaiting.takeFirst();
    runNow(next.command);
    scheduleWaiting();
}

void scheduleWaiting() {
    if (gWaiting.isEmpty() || gScheduled || !QCoreApplication::instance())
        return;
    gScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &runWaiting);
}

} // namespace

namespace runtime {

bool RunCommand(const QString& kind, const std::function<void()>& command, Repeat repeat) {
    if (gRunning.back()) {
        const auto same = std::find_if(gWaiting.begin(), gWaiting.end(),
                                       [&](const Waiting& w) { return w.kind == kind; });
        if (same == gWaiting.end())
            gWaiting.append({kind, command});
        else if (repeat == Repeat::Toggle)
            gWaiting.erase(same);
        return false;
    }
    runNow(command);
    scheduleWaiting();
    return true;
}

void OnCommand(QAction* action, QObject* context, std::function<void()> command, Repeat repeat) {
    const QString kind = action->objectName().isEmpty()
                             ? QStringLiteral("action %1").arg(quintptr(action), 0, 16)
                             : action->objectName();
    QObject::connect(
        action, &QAction::triggered, context,
        [action, kind, context = QPointer<QObject>(context), command = std::move(command), repeat] {
            if (action->isCheckable())
                action->setChecked(!action->isChecked());
            RunCommand(
                kind,
                [context, command] {
                    if (context)
                        command();
                },
                repeat);
        });
}

CommandHold::CommandHold() : turn_(gRunning.size() - 1), was_(gRunning.back()) {
    gRunning.back() = true;
}

CommandHold::~CommandHold() {
    if (turn_ < gRunning.size())
        gRunning[turn_] = was_;
    if (!was_)
        scheduleWaiting();
}

CommandTurn::CommandTurn() {
    gRunning.push_back(false);
    // What waited outside runs in here, the window open.
    scheduleWaiting();
}

CommandTurn::~CommandTurn() {
    gRunning.pop_back();
}

} // namespace runtime
