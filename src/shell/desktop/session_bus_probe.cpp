// SPDX-License-Identifier: MIT
#include "desktop/session_bus_probe.h"

#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cerrno>
#include <memory>

namespace desktop {
namespace {

constexpr char kBus[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kTrayHost[] = "org.kde.StatusNotifierWatcher";
constexpr char kTrayHostPath[] = "/StatusNotifierWatcher";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// The property Qt reads before it uses the host.
constexpr char kHostRegistered[] = "IsStatusNotifierHostRegistered";

using Bus = std::unique_ptr<sd_bus, decltype(&sd_bus_close_unref)>;
using Message = std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)>;
using Slot = std::unique_ptr<sd_bus_slot, decltype(&sd_bus_slot_unref)>;

enum class Reply { Came, Late, Failed };

int keepReply(sd_bus_message* message, void* reply, sd_bus_error* /*error*/) {
    static_cast<Message*>(reply)->reset(sd_bus_message_ref(message));
    return 0;
}

// Sends `call` and drives the connection (its authentication and Hello included) until the reply,
// an error reply included, comes or `deadline` passes.
Reply await(sd_bus* bus, sd_bus_message* call, const QDeadlineTimer& deadline, Message& reply) {
    sd_bus_slot* pending = nullptr;
    if (sd_bus_call_async(bus, &pending, call, &keepReply, &reply, 0) < 0) return Reply::Failed;
    const Slot slot(pending, &sd_bus_slot_unref);
    while (!reply) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return Reply::Failed;
        if (processed > 0) continue;
        if (deadline.hasExpired()) return Reply::Late;
        const auto waitMicroseconds = std::uint64_t(deadline.remainingTimeNSecs() / 1000);
        if (sd_bus_wait(bus, waitMicroseconds) < 0) return Reply::Failed;
    }
    return Reply::Came;
}

Message methodCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                   const char* member) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
    return Message(call, &sd_bus_message_unref);
}

SessionBusProbe::Result outcomeOf(Reply reply, const QString& silence) {
    switch (reply) {
        case Reply::Came:
            return {SessionBusProbe::Outcome::Answered, {}};
        case Reply::Late:
            return {SessionBusProbe::Outcome::Silent, silence};
        case Reply::Failed:
            break;
    }
    return {SessionBusProbe::Outcome::Unreachable, {}};
}

}  // namespace

QByteArray SessionBusProbe::addressInUse() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) return address.startsWith("disabled:") ? QByteArray() : address;
    // Without the variable, libdbus takes the user's bus in the runtime folder, if there is one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    const QByteArray path = runtime + "/bus";
    struct stat status {};
    if (::stat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
    // D-Bus addresses escape every byte but [-0-9A-Za-z_/.\*].
    return "unix:path=" + path.toPercentEncoding("/\\*", "~");
}

SessionBusProbe::Result SessionBusProbe::ask(const QByteArray& address,
                                             std::chrono::milliseconds deadline) {
    const QDeadlineTimer timer(deadline);
    sd_bus* made = nullptr;
    if (sd_bus_new(&made) < 0) return {Outcome::Unreachable, {}};
    const Bus bus(made, &sd_bus_close_unref);
    if (sd_bus_set_address(bus.get(), address.constData()) < 0 ||
        sd_bus_set_bus_client(bus.get(), 1) < 0) {
        return {Outcome::Unreachable, {}};
    }
    const int started = sd_bus_start(bus.get());
    // A bus whose queue of waiting connections is full: Qt's connect would wait for a place.
    if (started == -EAGAIN) {
        return {Outcome::Silent, QCoreApplication::translate(
                                     "desktop", "il bus di sessione non accetta connessioni")};
    }
    if (started < 0) return {Outcome::Unreachable, {}};

    Message owned(nullptr, &sd_bus_message_unref);
    Message ownerCall = methodCall(bus.get(), kBus, kBusPath, kBus, "NameHasOwner");
    if (!ownerCall || sd_bus_message_append(ownerCall.get(), "s", kTrayHost) < 0) {
        return {Outcome::Unreachable, {}};
    }
    const Result busAnswer =
        outcomeOf(await(bus.get(), ownerCall.get(), timer, owned),
                  QCoreApplication::translate("desktop", "il bus di sessione non risponde"));
    int hostThere = 0;
    if (busAnswer.outcome != Outcome::Answered ||
        sd_bus_message_is_method_error(owned.get(), nullptr) ||
        sd_bus_message_read(owned.get(), "b", &hostThere) < 0 || hostThere == 0) {
        return busAnswer;
    }

    Message registered(nullptr, &sd_bus_message_unref);
    Message hostCall = methodCall(bus.get(), kTrayHost, kTrayHostPath, kProperties, "Get");
    if (!hostCall || sd_bus_message_append(hostCall.get(), "ss", kTrayHost, kHostRegistered) < 0) {
        return {Outcome::Unreachable, {}};
    }
    return outcomeOf(await(bus.get(), hostCall.get(), timer, registered),
                     QCoreApplication::translate(
                         "desktop", "l'area di notifica del bus di sessione (%1) non risponde")
                         .arg(QLatin1String(kTrayHost)));
}

}  // namespace desktop
