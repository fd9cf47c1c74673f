#include "fakes/wait_for.h"
#include "runtime/CommandGate.h"
#include "runtime/Interaction.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A handler that is no command (the clock's, the athan's) runs the event loop: a command asked
// for meanwhile (a click on the tray's menu) waits until the handler has returned, as it does
// for a command's own DoEvents; two kinds asked for run in the order they came, one each.
TEST(CommandGate, ACommandAskedForDuringAnyHandlersDoEventsRunsAfterIt) {
    bool handlerDone = false;
    QStringList ran;
    QStringList ranInside;
    const auto ask = [&](const QString& kind) {
        runtime::RunCommand(kind, [&, kind] {
            ran << kind;
            if (!handlerDone)
                ranInside << kind;
        });
    };
    QTimer::singleShot(0, [&] {
        ask(QStringLiteral("first"));
        ask(QStringLiteral("second"));
        ask(QStringLiteral("first"));
    });
    DoEvents();
    DoEvents();
    handlerDone = true;
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u',').toStdString();
    EXPECT_TRUE(WaitFor([&] { return ran.size() == 2; }, 10000));
    QCoreApplication::processEvents(); // what may still wait
    EXPECT_EQ(ran, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(ranInside.isEmpty());
}

// Once the handler's DoEvents has returned, nothing holds the turn: a command runs at once.
TEST(CommandGate, ACommandRunsAtOnceAfterTheHandlersDoEvents) {
    DoEvents();
    bool ran = false;
    EXPECT_TRUE(runtime::RunCommand(QStringLiteral("now"), [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

} // namespace
