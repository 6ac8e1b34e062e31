// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_notifier.h"
#include "guard/entry_change.h"
#include "guard/fact.h"
#include "guard/hang_up_report.h"
#include "guard/power_off_report.h"
#include "record/episode.h"
#include "record/guard_recorder.h"

namespace desktop {

// What the guard does, told on the desktop in the program's words: a hang-up naming first the
// connections refused, then those hung up with them; one notification for an episode of failed
// hang-ups and one while the guard cannot see, each replaced in place when the episode changes
// and withdrawn when it ends; each fact told in named texts as its kind says (the minute before
// the power-off), and a power-off refused or missed in place of that warning.
//
// Once authorization is offered, the notice of a refused connection offers "Autorizza «NAME»"
// for each refused name that can be a line of the list, where the server shows actions.
class GuardNotices {
  public:
    explicit GuardNotices(DesktopNotifier& notifier) : notifier_(notifier) {}
    ~GuardNotices();
    GuardNotices(const GuardNotices&) = delete;
    GuardNotices& operator=(const GuardNotices&) = delete;

    // From now on a refused name may be authorized from its notice: `authorize` is called with
    // the name the user chose, and tells what came of it through authorized().
    void offerAuthorization(std::function<void(const std::string& name)> authorize);
    // `name` is authorized from its next connection on, or not, for `failure`.
    void authorized(const std::string& name, const QString& failure);

    // Tells on the desktop all that `recorder` tells, until either goes.
    void follow(const record::GuardRecorder& recorder);

    void hungUp(const guard::HangUpReport& report);
    // An authorized entry was rewritten: told once for each change the guard reports.
    void entryChanged(const guard::EntryChange& change);
    void hangUpFailure(const guard::HangUpReport& report, record::Episode::Step step);
    void blind(std::uint32_t reason, record::Episode::Step step);
    // A fact told in named texts, with the notice its kind describes (record/fact_kind.cpp);
    // nothing for a kind without one, or one this version does not know.
    void told(const guard::Fact& fact);
    void powerOff(const guard::PowerOffReport& report);
    // The machine's guard service went away (true), or came back (false).
    void serviceLost(bool lost);

  private:
    void episode(DesktopNotifier::Topic topic, record::Episode::Step step,
                 const DesktopNotifier::Notice& notice);
    QStringList authorizationActions(const guard::HangUpReport& report);
    void chosen(DesktopNotifier::Topic topic, const QString& key);

    DesktopNotifier& notifier_;
    std::function<void(const std::string&)> authorize_;
    std::vector<std::string> offered_;  // the names the last refused connection's notice offers
    QMetaObject::Connection choices_;
    std::vector<QMetaObject::Connection> followed_;
};

}  // namespace desktop
