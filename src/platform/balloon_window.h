#pragma once
// Our own balloon: a small window with a title and a text at the corner of the screen's work
// area, for a message no notification server took (none running, or one that refused it). It
// closes after its time or when clicked; a screen reader meets it as a notification.
#include <QString>
#include <functional>

namespace platform {

// Shows the balloon for timeoutMs; onClick runs when the user clicks it. Needs a QApplication.
void ShowBalloonWindow(const QString& title, const QString& text, int timeoutMs,
                       std::function<void()> onClick = {});

} // namespace platform
