// SPDX-License-Identifier: MIT
#include "platform/linux/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace desktop {
namespace {

constexpr int kCaught[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's end of the pipe; -1 while no object exists.
volatile sig_atomic_t handlerEnd = -1;

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT(handlerEnd == -1);
    // Non-blocking both ways: the handler never waits, and the reader takes what is there.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipe_) != 0) {
        qFatal("TerminationSignals: socketpair failed");
    }
    handlerEnd = pipe_[0];
    notifier_ = new QSocketNotifier(pipe_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kCaught) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, &before);
        previous_.emplace(signal, before);
    }
}

TerminationSignals::~TerminationSignals() {
    for (const auto& [signal, before] : previous_) ::sigaction(signal, &before, nullptr);
    handlerEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

QString TerminationSignals::name(int signal) {
    switch (signal) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("SIG%1").arg(signal);
    }
}

// Runs inside the signal: only async-signal-safe calls, and errno left as it was.
void TerminationSignals::handle(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(handlerEnd, &number, 1);
    errno = savedErrno;
}

void TerminationSignals::readPipe() {
    unsigned char number = 0;
    while (::read(pipe_[1], &number, 1) == 1) emit received(number);
}

}  // namespace desktop
