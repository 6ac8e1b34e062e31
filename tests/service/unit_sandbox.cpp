// SPDX-License-Identifier: MIT
// Runs a command under the system call rules that the unit dialsentry.service gives systemd, as
// systemd would lay them with seccomp, so that a test can show that dialsentryd still does its
// work under them:
//   SystemCallFilter=       the allowed system calls, one name a line in ALLOWED_FILE (the
//                           unit's groups, expanded by the test); any other fails with EPERM
//                           (SystemCallErrorNumber=EPERM);
//   SystemCallArchitectures=native   only this machine's own architecture;
//   RestrictAddressFamilies=AF_UNIX AF_NETLINK   socket() of any other family fails with
//                           EAFNOSUPPORT;
//   MemoryDenyWriteExecute= no memory both writable and executable, none made executable later;
//   NoNewPrivileges=        set, as the filters need it anyway.
//
//   unit_sandbox ALLOWED_FILE COMMAND [ARGUMENTS...]
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

int refuse(const char* what) {
    std::fprintf(stderr, "unit_sandbox: %s\n", what);
    return 125;
}

// SystemCallFilter= and SystemCallErrorNumber=: every listed call passes, any other is EPERM.
bool loadAllowList(const char* path) {
    std::ifstream names(path);
    if (!names) return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) return false;
    std::string name;
    int allowed = 0;
    while (std::getline(names, name)) {
        const int call = seccomp_syscall_resolve_name(name.c_str());
        // Names of other architectures, or of calls this one never had, are nothing here.
        if (call == __NR_SCMP_ERROR || call < 0) continue;
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0) ++allowed;
    }
    const bool loaded = allowed > 0 && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

// RestrictAddressFamilies= and MemoryDenyWriteExecute=, as refusals on top of what passes.
bool loadRestrictions() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) return false;
    bool added = true;
    for (int family = 0; family < AF_MAX; ++family) {
        if (family == AF_UNIX || family == AF_NETLINK) continue;
        added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                                          SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(family))) == 0;
    }
    added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                                      SCMP_A0(SCMP_CMP_GE, scmp_datum_t(AF_MAX))) == 0;
    const scmp_datum_t writeExecute = PROT_WRITE | PROT_EXEC;
    added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                                      SCMP_A2(SCMP_CMP_MASKED_EQ, writeExecute, writeExecute)) == 0;
    for (const int call : {SCMP_SYS(mprotect), SCMP_SYS(pkey_mprotect)}) {
        added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                                          SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)) == 0;
    }
    added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(shmat), 1,
                                      SCMP_A2(SCMP_CMP_MASKED_EQ, SHM_EXEC, SHM_EXEC)) == 0;
    const bool loaded = added && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) return refuse("usage: unit_sandbox ALLOWED_FILE COMMAND [ARGUMENTS...]");
    // seccomp_init() takes the native architecture alone: SystemCallArchitectures=native.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return refuse("no_new_privs refused");
    if (!loadRestrictions()) return refuse("the address family and memory rules did not load");
    if (!loadAllowList(argv[1])) return refuse("the allowed system calls did not load");
    ::execv(argv[2], argv + 2);
    std::perror("unit_sandbox: execv");
    return 127;
}
