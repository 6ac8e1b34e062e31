// SPDX-License-Identifier: MIT
#pragma once

#include <malloc.h>

#include <QByteArray>
#include <QFile>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DIALSENTRY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIALSENTRY_ASAN 1
#endif
#endif
#ifdef DIALSENTRY_ASAN
// From the sanitizers' allocator interface; gcc's runtime has it but ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

// Bytes allocated and not yet freed. Under AddressSanitizer its allocator serves every
// allocation and keeps the count; otherwise glibc's does.
inline std::size_t bytesInUse() {
#ifdef DIALSENTRY_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The process's resident memory, from its status; under AddressSanitizer, whose allocator keeps
// what is freed aside for a while, the bytes that allocator holds in use instead.
inline std::size_t memoryHeld() {
#ifdef DIALSENTRY_ASAN
    return bytesInUse();
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
#endif
}

}  // namespace testsupport
