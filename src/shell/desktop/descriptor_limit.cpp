// SPDX-License-Identifier: MIT
#include "desktop/descriptor_limit.h"

#include <pthread.h>
#include <sys/resource.h>

namespace desktop {
namespace {

rlimit startedWith{};

// In the child of a fork, before it runs the program it was made for.
void restoreForChild() {
    ::setrlimit(RLIMIT_NOFILE, &startedWith);
}

}  // namespace

void DescriptorLimit::raise() {
    if (::getrlimit(RLIMIT_NOFILE, &startedWith) != 0) return;
    if (startedWith.rlim_cur == startedWith.rlim_max) return;
    const rlimit raised{startedWith.rlim_max, startedWith.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
    ::pthread_atfork(nullptr, nullptr, &restoreForChild);
}

}  // namespace desktop
