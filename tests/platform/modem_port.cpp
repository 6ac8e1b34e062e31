// SPDX-License-Identifier: MIT
#include "platform/modem_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <array>
#include <cstdlib>

namespace testsupport {
namespace {

// The variable set for the child alone: the test's own environment is as it was after.
class ChildVariable {
  public:
    ChildVariable(const char* name, const std::string& value, bool set = true) : name_(name) {
        if (set) ::setenv(name, value.c_str(), 1);
    }
    ~ChildVariable() { ::unsetenv(name_); }
    ChildVariable(const ChildVariable&) = delete;
    ChildVariable& operator=(const ChildVariable&) = delete;

  private:
    const char* name_;
};

}  // namespace

ModemPort::ModemPort() : near_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    std::array<char, 128> far{};
    if (near_.valid() && ::grantpt(near_.get()) == 0 && ::unlockpt(near_.get()) == 0 &&
        ::ptsname_r(near_.get(), far.data(), far.size()) == 0)
        node_ = far.data();
    // Open to the other users a test starts its holders as.
    if (!node_.empty()) ::chmod(node_.c_str(), 0666);
}

std::string ModemPort::name() const {
    return node_.lexically_relative("/dev").string();
}

bool ModemPort::received(const std::string& text) {
    QElapsedTimer waited;
    waited.start();
    while (arrived_.find(text) == std::string::npos) {
        if (waited.elapsed() > 10000) return false;
        pollfd ready{near_.get(), POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0 || (ready.revents & POLLIN) == 0) continue;
        std::array<char, 512> buffer;
        const ssize_t length = ::read(near_.get(), buffer.data(), buffer.size());
        if (length > 0) arrived_.append(buffer.data(), static_cast<std::size_t>(length));
    }
    arrived_.erase(0, arrived_.find(text) + text.size());
    return true;
}

std::unique_ptr<support::StandInProcess> ModemPort::startHolder(const QString& program,
                                                                const QStringList& arguments,
                                                                const std::string& text,
                                                                std::optional<uid_t> user,
                                                                bool ignoreSigterm) {
    std::unique_ptr<support::StandInProcess> holder;
    {
        const ChildVariable port("STAND_IN_PORT", node_.string());
        const ChildVariable written("STAND_IN_WRITE", text);
        const ChildVariable lasting("STAND_IN_IGNORE_SIGTERM", "1", ignoreSigterm);
        holder = std::make_unique<support::StandInProcess>(program, arguments, user);
    }
    if (!received(text)) return nullptr;
    return holder;
}

QString standInHolder(const QString& program) {
    return QStringLiteral(STAND_IN_HOLDERS "/") + program;
}

}  // namespace testsupport
