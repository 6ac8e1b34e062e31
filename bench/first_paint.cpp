// SPDX-License-Identifier: MIT
// Launch to first paint of a program's window, seen from outside the program: starts it (the
// arguments after --) and grabs the middle of the X screen, where the program centres its
// window, over and over until the picture there has stopped changing. A window that is only
// mapped shows nothing there yet; its pixels arrive with its first paint.
//
//   first_paint [--size WxH] [--steady MS] [--settle MS] -- program [arguments...]
//
// Prints, in ms since the program was started: when the first drawn pixels showed (first_paint);
// when the first picture that then stayed for at least --steady ms showed (steady: the same
// unless the window came in parts); and the median time one grab took, the resolution of both.
// Grabs until nothing has changed for --settle ms, then ends the program: SIGTERM, and SIGKILL
// when that has not ended it within a second (a program run as the first process of a namespace
// of its own, or a launcher that waits for it, may not end on SIGTERM).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

struct Options {
    QSize size{600, 400};
    int steadyMs = 500;
    int settleMs = 2000;
    char** program = nullptr;
};

bool readOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument = argv[i];
        if (argument == "--" && i + 1 < argc) {
            options->program = argv + i + 1;
            return true;
        }
        if (i + 1 >= argc) return false;
        if (argument == "--size") {
            const QList<QByteArray> sides = QByteArray(argv[++i]).split('x');
            if (sides.size() != 2) return false;
            options->size = QSize(sides[0].toInt(), sides[1].toInt());
        } else if (argument == "--steady") {
            options->steadyMs = QByteArray(argv[++i]).toInt();
        } else if (argument == "--settle") {
            options->settleMs = QByteArray(argv[++i]).toInt();
        } else {
            return false;
        }
    }
    return false;
}

void endProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Capture {
    double atMs;  // the middle of the grab
    QImage picture;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Options options;
    if (!readOptions(argc, argv, &options) || options.size.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: first_paint [--size WxH] [--steady MS] [--settle MS] -- program [args]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area(QPoint(), options.size);
    area.moveCenter(screen->geometry().center());
    const auto grab = [&] {
        return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };

    const QImage before = grab();
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, options.program[0], nullptr, nullptr, options.program, environ) != 0) {
        std::perror(options.program[0]);
        return 1;
    }
    std::vector<Capture> changes;  // each capture that differs from the one before it
    std::vector<double> grabMs;
    QImage last = before;
    double lastChangeMs = 0;
    constexpr double kGiveUpMs = 20000;
    for (;;) {
        const double startMs = double(clock.nsecsElapsed()) / 1e6;
        QImage picture = grab();
        const double endMs = double(clock.nsecsElapsed()) / 1e6;
        grabMs.push_back(endMs - startMs);
        if (picture != last) {
            changes.push_back({(startMs + endMs) / 2, picture});
            last = picture;
            lastChangeMs = endMs;
        }
        if (!changes.empty() && endMs - lastChangeMs > options.settleMs) break;
        if (endMs > kGiveUpMs) break;
        QThread::msleep(1);  // leave the cores to the program and the X server
    }
    endProgram(pid);

    if (changes.empty()) {
        std::fprintf(stderr, "nothing was drawn in the middle of the screen\n");
        return 1;
    }
    std::size_t steady = 0;
    while (steady + 1 < changes.size() &&
           changes[steady + 1].atMs - changes[steady].atMs < options.steadyMs) {
        ++steady;
    }
    std::sort(grabMs.begin(), grabMs.end());
    std::printf("first_paint_ms=%.1f steady_ms=%.1f grab_ms=%.1f\n", changes.front().atMs,
                changes[steady].atMs, grabMs[grabMs.size() / 2]);
    return 0;
}
