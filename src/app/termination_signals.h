#pragma once
// SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in a terminal, the
// terminal closed) close the main window as File > Exit does, so the
// program ends through its own close and returns 0. The signal handler only
// writes a byte to a pipe; the window is closed from the event loop.

class QWidget;

// Installs the handlers for window; call once, before the event loop.
void CloseOnTerminationSignals(QWidget& window);
