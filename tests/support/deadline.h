// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

namespace support {

// While it lives, a call that blocks takes the whole test program down by SIGALRM after a few
// seconds, instead of hanging it: what must never block is then a failed test.
class Deadline {
  public:
    explicit Deadline(unsigned seconds = 10) { ::alarm(seconds); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() { ::alarm(0); }
};

}  // namespace support
