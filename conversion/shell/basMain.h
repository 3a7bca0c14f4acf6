// Lirvane's start-up: one running copy per user, then the main window.
#pragma once

class QApplication;

namespace lirvane {

// Ends at once, without a window or a message, when another copy of the
// program runs for this user; otherwise shows the main window (not modal)
// and runs the event loop until it is closed. Returns the exit code.
int Main(QApplication &app);

} // namespace lirvane
