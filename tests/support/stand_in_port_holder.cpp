// SPDX-License-Identifier: MIT
// Stands in for a program that holds a modem's serial port open, in tests. It opens the path in
// STAND_IN_PORT for reading and writing, writes STAND_IN_WRITE to it when that is set (a dial
// command, as a program that dials the modem itself would), and waits, holding it, until a
// signal ends it; with STAND_IN_IGNORE_SIGTERM set it lives on through SIGTERM. Its argument
// vector is the test's to choose. Copies of it are named for the programs the tests show the
// guard (minicom, ModemManager, NetworkManager, pppd), since the kernel names a process after
// the file it was started from. It ends with status 2 when it cannot open the port.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main() {
    const char* port = std::getenv("STAND_IN_PORT");
    if (port == nullptr) return 2;
    if (std::getenv("STAND_IN_IGNORE_SIGTERM") != nullptr) ::signal(SIGTERM, SIG_IGN);
    const int fd = ::open(port, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 2;
    if (const char* text = std::getenv("STAND_IN_WRITE"); text != nullptr) {
        if (::write(fd, text, std::strlen(text)) < 0) return 3;
    }
    for (;;) ::pause();
}
