#include "gui/close_on_signal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace brevink {
namespace {

// A signal handler may only write to a descriptor: the byte wakes the event loop, which does
// the rest (the self-pipe pattern).
int wakeFds[2] = {-1, -1};
QPointer<QWidget> windowToClose;

extern "C" void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
}

void CloseTheWindow() {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeFds[1], &byte, 1);
    if (windowToClose) {
        windowToClose->setProperty(kClosedBySignalProperty, true);
        windowToClose->close();
    }
}

// The descriptors, the notifier (owned by the application) and the handlers, once a process.
bool InstallHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) {
        return false;
    }
    auto* notifier =
        new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, &CloseTheWindow);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal ends the process at once
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    static const bool installed = InstallHandlers();
    if (installed) {
        windowToClose = window;
    }
}

}  // namespace brevink
