// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace service {

// Asks polkit whether the sender of a bus call may do an action: the subject is the caller's
// unique bus name, so the answer rests on what the bus knows of the caller (its user, its
// session), never on anything the caller says. polkit may ask the caller's user to authenticate
// through the desktop's agent, so the answer comes later, on the program's thread, and the
// program goes on meanwhile. No answer, or an error, is a refusal.
class PolkitAuthority final : public QObject {
    Q_OBJECT
  public:
    // authorized, or why not, in words for the caller
    using Answer = std::function<void(bool authorized, const QString& why)>;
    // polkit's answer: granted, refused, or none (then `detail` is the bus's error message)
    enum class Verdict { Granted, Refused, NoAnswer };
    using Judgement = std::function<void(Verdict verdict, const QString& detail)>;

    static constexpr int kAnswerWithinMs = 120000;  // room for a password typed by a person

    explicit PolkitAuthority(QDBusConnection bus, QObject* parent = nullptr);

    // Registers polkit's subject and answer with QtDBus, their signatures made (see
    // platform::linux_backend::BusTypes); once, before the service opens its bus.
    static void prepareBusTypes();

    void judge(const QString& busName, const QString& action, Judgement judged);
    // The same, answered in the record's words.
    void check(const QString& busName, const QString& action, Answer answered);

  private:
    QDBusConnection bus_;
};

}  // namespace service
