// SPDX-License-Identifier: MIT
// Stands in for a running pppd in tests. Its file is named `pppd`, so the kernel names the
// process `pppd` whatever its argument vector says. It waits, doing nothing, until a signal ends
// it; SIGUSR1 turns it into `sleep`, keeping its pid, as if it had ended and its pid had been
// given to another program. Among its arguments, which are otherwise a pppd's:
//   ignore-sigterm      it lives on through SIGTERM, as a pppd that does not hang up;
//   main-thread-exits   its main thread ends while another one runs on;
// and started as `NAME spawn PROGRAM ARGUMENTS...` (a copy of it under another name, such as
// NetworkManager), it starts PROGRAM with the argument vector ARGUMENTS as its child, which ends
// with it, and waits.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

namespace {

void becomeSleep(int) {
    char sleep[] = "/bin/sleep";
    char seconds[] = "30";
    char* const arguments[] = {sleep, seconds, nullptr};
    ::execv(sleep, arguments);
    ::_exit(127);
}

bool given(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

void* waitForever(void*) {
    for (;;) ::pause();
}

void spawn(char** program) {
    const pid_t parent = ::getpid();
    if (::fork() != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::execv(program[0], program + 1);
    ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = becomeSleep;
    ::sigaction(SIGUSR1, &action, nullptr);
    if (argc > 3 && std::strcmp(argv[1], "spawn") == 0) {
        spawn(argv + 2);
    } else if (given(argc, argv, "ignore-sigterm")) {
        ::signal(SIGTERM, SIG_IGN);
    } else if (given(argc, argv, "main-thread-exits")) {
        pthread_t thread;
        ::pthread_create(&thread, nullptr, waitForever, nullptr);
        ::pthread_exit(nullptr);
    }
    for (;;) ::pause();
}
