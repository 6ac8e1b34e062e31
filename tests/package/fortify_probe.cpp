// SPDX-License-Identifier: MIT
// Reads COUNT bytes of /dev/zero into a buffer of 8. Built fortified, a count past the buffer's end
// ends the program with "buffer overflow detected" before anything is written; unfortified, the
// read would write past the buffer.
//   fortify_probe COUNT

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fortify_probe COUNT\n");
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("/dev/zero");
        return 2;
    }
    char buffer[8];
    const ssize_t got = ::read(fd, buffer, count);
    ::close(fd);
    std::printf("read %zd bytes\n", got);
    return got == static_cast<ssize_t>(count) ? 0 : 1;
}
