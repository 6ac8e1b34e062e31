// SPDX-License-Identifier: MIT
#include "platform/linux/logind_power.h"

#include <QByteArray>
#include <QDBusMessage>
#include <cstring>

namespace platform::linux_backend {

namespace {

constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorNotSupported = 50;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorNoAccess = 998;  // a bad pointer
constexpr std::uint32_t kErrorInvalidComputerName = 1210;
constexpr std::uint32_t kErrorNotAllAssigned = 1300;
constexpr std::uint32_t kErrorNoSuchPrivilege = 1313;

constexpr std::uint32_t kEwxReboot = 2;
constexpr std::uint32_t kEwxPowerOff = 8;
constexpr std::uint32_t kSePrivilegeRemoved = 4;

// PowerOffWithFlags: by default root's request passes over "block" inhibitors; with this flag
// root too is stopped by them. Anyone else is stopped by them unless polkit grants
// org.freedesktop.login1.power-off-ignore-inhibit.
constexpr quint64 kRootCheckInhibitors = 1;

bool isShutdownLuid(const Luid& luid) {
    return luid.LowPart == LogindPower::kShutdownLuid.LowPart &&
           luid.HighPart == LogindPower::kShutdownLuid.HighPart;
}

QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}

bool isRefusal(const QString& error) {
    return error == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
           error.startsWith(QLatin1String("org.freedesktop.login1.")) ||
           error.contains(QLatin1String("InteractiveAuthorizationRequired"));
}

}  // namespace

LogindPower::LogindPower(int timeoutMs) : timeoutMs_(timeoutMs) {}

LogindPower::LogindPower(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

Bool LogindPower::GetVersionExA(OsVersionInfoA* versionInfo) {
    if (versionInfo == nullptr) {
        return fail(kErrorInvalidParameter);
    }
    if (versionInfo->dwOSVersionInfoSize != sizeof(OsVersionInfoA)) {
        return fail(kErrorInsufficientBuffer);
    }
    std::memset(versionInfo, 0, sizeof(OsVersionInfoA));
    versionInfo->dwOSVersionInfoSize = sizeof(OsVersionInfoA);
    versionInfo->dwPlatformId = kVerPlatformWin32Nt;
    return succeed();
}

Handle LogindPower::GetCurrentProcess() {
    return kCurrentProcess;
}

Bool LogindPower::OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token) {
    if (token == nullptr) {
        return fail(kErrorNoAccess);
    }
    if (process != kCurrentProcess) {
        return fail(kErrorInvalidHandle);
    }
    nextHandle_ += 4;
    *token = nextHandle_;
    tokenHandles_[nextHandle_] = desiredAccess;
    return succeed();
}

Bool LogindPower::LookupPrivilegeValueA(const char* systemName, const char* name, Luid* luid) {
    if (name == nullptr || luid == nullptr) {
        return fail(kErrorNoAccess);
    }
    if (systemName != nullptr && systemName[0] != '\0') {
        return fail(kErrorInvalidComputerName);  // only the local computer is known
    }
    if (qstricmp(name, kSeShutdownName) != 0) {
        return fail(kErrorNoSuchPrivilege);
    }
    *luid = kShutdownLuid;
    return succeed();
}

Bool LogindPower::AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges,
                                        const TokenPrivileges* newState, std::uint32_t bufferLength,
                                        TokenPrivileges* previousState,
                                        std::uint32_t* returnLength) {
    const auto handle = tokenHandles_.find(token);
    if (handle == tokenHandles_.end()) {
        return fail(kErrorInvalidHandle);
    }
    if ((handle->second & kTokenAdjustPrivileges) == 0) {
        return fail(kErrorAccessDenied);
    }
    if ((!disableAllPrivileges && newState == nullptr) ||
        (previousState != nullptr && returnLength == nullptr)) {
        return fail(kErrorInvalidParameter);
    }

    bool enable = shutdownEnabled_;
    bool notAllAssigned = false;
    if (disableAllPrivileges) {
        enable = false;
    } else {
        for (std::uint32_t i = 0; i < newState->PrivilegeCount; ++i) {
            const LuidAndAttributes& entry = newState->Privileges[i];  // count entries follow
            if (!isShutdownLuid(entry.Luid)) {
                notAllAssigned = true;  // the token holds no other privilege
            } else if ((entry.Attributes & kSePrivilegeRemoved) != 0) {
                enable = false;
            } else {
                enable = (entry.Attributes & kSePrivilegeEnabled) != 0;
            }
        }
    }

    // The previous state lists the privileges whose state this call changes.
    const bool changes = enable != shutdownEnabled_;
    if (previousState != nullptr) {
        const std::uint32_t needed = changes ? sizeof(TokenPrivileges) : 4;
        *returnLength = needed;
        if (bufferLength < needed) {
            return fail(kErrorInsufficientBuffer);
        }
        previousState->PrivilegeCount = changes ? 1 : 0;
        if (changes) {
            previousState->Privileges[0].Luid = kShutdownLuid;
            previousState->Privileges[0].Attributes = shutdownEnabled_ ? kSePrivilegeEnabled : 0;
        }
    }
    shutdownEnabled_ = enable;
    lastError_ = notAllAssigned ? kErrorNotAllAssigned : 0;
    return 1;
}

Bool LogindPower::ExitWindowsEx(std::uint32_t flags, std::uint32_t /*reserved*/) {
    if (!shutdownEnabled_) {
        return fail(kErrorPrivilegeNotHeld);
    }
    if ((flags & (kEwxShutdown | kEwxPowerOff)) == 0 || (flags & kEwxReboot) != 0) {
        return fail(kErrorNotSupported);  // log-off and restart are not offered
    }

    QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return fail(kErrorServiceNotActive);
    }
    // A forced power-off is one that running programs cannot stop: it passes over their
    // "block" inhibitors wherever logind allows that; otherwise it respects them.
    QDBusMessage powerOff = managerCall(QStringLiteral("PowerOffWithFlags"));
    powerOff << quint64{(flags & kEwxForce) != 0 ? 0 : kRootCheckInhibitors};
    QDBusMessage reply = bus.call(powerOff, QDBus::Block, timeoutMs_);
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        // A logind older than the flags: its PowerOff treats inhibitors as the forced call does.
        QDBusMessage plainPowerOff = managerCall(QStringLiteral("PowerOff"));
        plainPowerOff << false;  // interactive: never ask the user for authentication
        reply = bus.call(plainPowerOff, QDBus::Block, timeoutMs_);
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const Bool failed =
            fail(isRefusal(reply.errorName()) ? kErrorAccessDenied : kErrorServiceNotActive);
        lastErrorMessage_ =
            (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
        return failed;
    }
    return succeed();
}

Bool LogindPower::CloseHandle(Handle object) {
    if (object == kCurrentProcess) {
        return succeed();  // closing the pseudo handle does nothing
    }
    if (tokenHandles_.erase(object) == 0) {
        return fail(kErrorInvalidHandle);
    }
    return succeed();
}

}  // namespace platform::linux_backend
