// SPDX-License-Identifier: MIT
// Stands in for a running pppd in tests. Its file is named `pppd`, so the kernel names the
// process `pppd` whatever its argument vector says. It waits, doing nothing, until a signal ends
// it; SIGUSR1 turns it into `sleep`, keeping its pid, as if it had ended and its pid had been
// given to another program.
#include <signal.h>
#include <unistd.h>

namespace {

void becomeSleep(int) {
    char sleep[] = "/bin/sleep";
    char seconds[] = "30";
    char* const arguments[] = {sleep, seconds, nullptr};
    ::execv(sleep, arguments);
    ::_exit(127);
}

}  // namespace

int main() {
    struct sigaction action {};
    action.sa_handler = becomeSleep;
    ::sigaction(SIGUSR1, &action, nullptr);
    for (;;) ::pause();
}
