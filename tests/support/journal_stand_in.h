// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace testsupport {

// A stand-in for the journal's native socket, /run/systemd/journal/socket, that keeps every entry
// sent to it, for tests of what a program hands to the journal.
//
// isolate() must come first, as the first thing in main() while the process has one thread: it
// gives the process a mount namespace of its own (as root, or else in a user namespace of its
// own) with an empty tmpfs on /run. Nothing the test sends can then reach the machine's journal,
// and without start() there is no journal at all.
//
//   int main(int argc, char** argv) {
//       QString error;
//       if (!testsupport::JournalStandIn::isolate(&error)) { ... report, return 1 }
//       ...
//   }
//   testsupport::JournalStandIn journal;
//   ASSERT_TRUE(journal.start(&error));
//   ... sd_journal_send(...) ...
//   const auto entries = journal.take();
class JournalStandIn {
  public:
    // One entry: its fields in the order sent, a name once for each value.
    struct Entry {
        QList<std::pair<QByteArray, QByteArray>> fields;

        // The first value of a field; empty when it has none.
        QByteArray value(const QByteArray& name) const;
        QList<QByteArray> values(const QByteArray& name) const;
        // The fields whose names start with `prefix`, in order.
        QList<std::pair<QByteArray, QByteArray>> fieldsStartingWith(const QByteArray& prefix) const;
    };

    static constexpr char kSocketPath[] = "/run/systemd/journal/socket";

    static bool isolate(QString* error);

    JournalStandIn() = default;
    ~JournalStandIn();
    JournalStandIn(const JournalStandIn&) = delete;
    JournalStandIn& operator=(const JournalStandIn&) = delete;

    // Binds the socket; a journal is there from now on.
    bool start(QString* error);
    // Closes the socket and removes it: no journal any more.
    void stop();
    // Closes the socket but leaves its file, as a journal that died would.
    void die();

    // The entries that arrived since the last call, oldest first.
    QList<Entry> take();

    // One datagram of the journal's native protocol read into fields: "NAME=value\n", or for a
    // value with a line break "NAME\n", its length as 64-bit little-endian, the value and "\n".
    static Entry parse(const QByteArray& datagram);

  private:
    int socket_ = -1;
};

}  // namespace testsupport
