// SPDX-License-Identifier: MIT
#include "guard/list_keeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <utility>

#include "guard/authorized_file.h"
#include "guard/authorized_file_reader.h"
#include "guard/file_folder.h"
#include "guard/name_text.h"
#include "guard/phonebook.h"

namespace guard {
namespace {

constexpr int kListReadEvery = 60;

// While the file is read, pending events run before the first line and then at least every
// 10 ms, so that a huge file keeps the window responsive. The clock is read every 256 lines
// only: reading it at every line would cost more than the line.
constexpr qint64 kEventsEveryMs = 10;
constexpr int kLinesPerClockRead = 256;

QString fileIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(kAuthorizedFileName);
}

}  // namespace

ListKeeper::ListKeeper(platform::RemoteAccess& ras, platform::FormsRuntime runtime,
                       AuthorizedList list)
    : ras_(ras), runtime_(std::move(runtime)), list_(std::move(list)) {}

void ListKeeper::use(const AuthorizedList& list) {
    list_ = list;
    listRead_ = false;
    problem_ = ListProblem::None;
    administratorNames_.clear();
    watcher_.stop();
    if (list_.kind == AuthorizedList::Kind::Administrator) {
        readAdministratorList();
    } else if (!takesSnapshot()) {
        readKeptSnapshot();
    }
}

void ListKeeper::watchOnChange() {
    if (std::exchange(onChange_, true)) return;
    connect(&watcher_, &ListWatcher::changed, this, &ListKeeper::changed);
    checked();
}

bool ListKeeper::seenOnlyByAsking() {
    if (!watcher_.watching()) return true;
    return list_.kind == AuthorizedList::Kind::Administrator &&
           (watcher_.told() || !watcher_.settled());
}

// A snapshot is read whole by every check: it is watched, again where it moved, from now on.
void ListKeeper::checked() {
    if (!onChange_ || list_.kind != AuthorizedList::Kind::Snapshot) return;
    watcher_.watch(filePath());
    watcher_.read();
}

void ListKeeper::checkBegins() {
    if (list_.kind == AuthorizedList::Kind::Administrator && administratorListDue())
        readAdministratorList();
}

// Read when the system told of a complete change, or a minute of checks went by; never while a
// write of it is under way, which could show it empty or cut.
bool ListKeeper::administratorListDue() {
    const bool due = watcher_.told() || ++checksSinceListRead_ >= kListReadEvery;
    return due && watcher_.settled();
}

void ListKeeper::takeSnapshot(const std::vector<std::string>& names) {
    keepEntries(names, {names.begin(), names.end()});
    filePath_ = fileIn(isPrivateProgramFolder(runtime_.appPath()) ? runtime_.appPath()
                                                                  : runtime_.userDataPath());
    if (names.empty()) {
        Q_EMIT phonebookEmpty();
        Q_EMIT snapshotTaken(filePath_, 0);
        return;
    }

    if (const QString failure = saveSnapshot(names); !failure.isEmpty()) {
        Q_EMIT snapshotNotSaved(
            QCoreApplication::translate("guard",
                                        "Impossibile salvare le connessioni autorizzate in %1: %2")
                .arg(QDir::toNativeSeparators(filePath_), failure));
        listEarlierSnapshot();
    } else {
        names_ = nameTexts(names);
    }
    Q_EMIT entriesListed(names_);
    Q_EMIT snapshotTaken(filePath_, static_cast<int>(names_.size()));
}

// The identities and dials of the phonebook's entries whose names are authorized, as the
// service gives them with the names just read.
void ListKeeper::keepEntries(const std::vector<std::string>& names,
                             const std::unordered_set<std::string>& authorized) {
    const EntryChange::Since since = list_.kind == AuthorizedList::Kind::Administrator
                                         ? EntryChange::Since::ListRead
                                     : list_.kept ? EntryChange::Since::KeptSnapshot
                                                  : EntryChange::Since::Start;
    known_.take(names, ras_.entryIdentities(), ras_.entryDials(), authorized, since);
}

// The phonebook is read again only to compare: the list and its file stay as they were taken.
std::vector<EntryChange> ListKeeper::changedEntries() {
    const std::vector<std::string> names = readPhonebook(ras_);
    return known_.changedSince(names, ras_.entryIdentities(), ras_.entryDials());
}

// The names of a snapshot kept from an earlier start; the phonebook gives the identities of the
// entries that carry them. A kept file that cannot be read authorizes nothing, as every check
// finds.
void ListKeeper::readKeptSnapshot() {
    filePath_ = list_.path;
    std::vector<std::string> names;
    std::unordered_set<std::string> kept;
    AuthorizedFileReader file;
    if (file.open(filePath_, list_.snapshotLink)) {
        while (!file.atEnd()) {
            const std::optional<std::string> line = file.readLine();
            if (line && !line->empty() && kept.insert(*line).second) names.push_back(*line);
        }
    }
    keepEntries(readPhonebook(ras_), kept);
    names_ = nameTexts(names);
    Q_EMIT entriesListed(names_);
}

void ListKeeper::restoreKnownEntries(const std::vector<std::string>& names,
                                     const std::vector<std::string>& identities,
                                     const std::vector<std::string>& dials) {
    known_.take(names, identities, dials, {names.begin(), names.end()},
                EntryChange::Since::KeptSnapshot);
}

// Writes the list to its place. When the program's folder fails (a full disk), the user's data
// folder takes the list; when nowhere takes it, the place stays where an earlier run's list may
// be, and the reason is answered.
QString ListKeeper::saveSnapshot(const std::vector<std::string>& names) {
    const QString dataFile = fileIn(runtime_.userDataPath());
    QString failure;
    if (filePath_ != dataFile) {
        failure = writeAuthorizedFile(filePath_, names, list_.snapshotLink);
        if (failure.isEmpty()) return {};
    }
    const QString dataFailure =
        makeUserDataFolder(runtime_.userDataPath())
            ? writeAuthorizedFile(dataFile, names, list_.snapshotLink)
            : QCoreApplication::translate("guard", "impossibile creare la cartella");
    if (dataFailure.isEmpty()) {
        filePath_ = dataFile;
        return {};
    }
    return failure.isEmpty() ? dataFailure : failure;
}

// A snapshot that could not be saved authorizes what the checks will read: the list an earlier
// run left in its place, or nothing.
void ListKeeper::listEarlierSnapshot() {
    names_.clear();
    AuthorizedFileReader file;
    problem_ = file.open(filePath_, list_.snapshotLink) ? ListProblem::None : ListProblem::NotSaved;
    std::unordered_set<std::string> names;
    while (problem_ == ListProblem::None && !file.atEnd()) {
        const std::optional<std::string> line = file.readLine();
        if (line && !line->empty() && names.insert(*line).second) names_ << nameText(*line);
    }
}

// Comments and empty lines name nothing. When the names change, the profiles that carry them are
// taken afresh: an edit is a new snapshot.
void ListKeeper::readAdministratorList() {
    watcher_.watch(list_.path);
    watcher_.read();
    checksSinceListRead_ = 0;
    AuthorizedFileReader file;
    const ListProblem problem = file.openAdministrators(list_.path, list_.owner);
    std::unordered_set<std::string> names;
    QStringList listed;
    while (problem == ListProblem::None && !file.atEnd()) {
        const std::optional<std::string> line = file.readLine();
        if (!line || line->empty() || line->front() == '#') continue;
        if (names.insert(*line).second) listed << nameText(*line);
    }
    // A write caught half-way is never acted on: the list in force stays until the next check.
    if (problem == ListProblem::None && file.changedWhileRead()) {
        watcher_.tell();
        return;
    }
    if (listRead_ && names == administratorNames_ && problem == problem_) return;
    listRead_ = true;
    administratorNames_ = std::move(names);
    problem_ = problem;
    names_ = listed;
    keepEntries(readPhonebook(ras_), administratorNames_);
    Q_EMIT authorizedListChanged(names_, problem_);
}

std::vector<ListKeeper::Verdict> ListKeeper::judge(const std::vector<ListedConnection>& active) {
    std::unordered_map<std::string_view, bool> listed;
    for (const ListedConnection& connection : active) listed.emplace(connection.name, false);
    if (list_.kind == AuthorizedList::Kind::Snapshot) {
        readAuthorizedFile(listed);
    } else {
        for (auto& [name, matched] : listed)
            matched = !name.empty() && administratorNames_.contains(std::string(name));
    }
    std::vector<Verdict> verdicts;
    for (const ListedConnection& connection : active) {
        verdicts.push_back(!listed.at(connection.name) ? Verdict::Unlisted
                           : known_.authorizes(connection.name, connection.identity)
                               ? Verdict::Authorized
                               : Verdict::Rewritten);
    }
    return verdicts;
}

// What the connection dials now is asked only of a connection being refused.
std::optional<EntryChange> ListKeeper::changeOf(const ListedConnection& connection) {
    std::optional<EntryChange> change = known_.changeOf(connection.name, connection.identity);
    if (change) change->dialAfter = ras_.connectionDial(connection.handle);
    return change;
}

void ListKeeper::readAuthorizedFile(std::unordered_map<std::string_view, bool>& names) {
    AuthorizedFileReader file;
    if (!file.open(filePath_, list_.snapshotLink)) {
        if (problem_ != ListProblem::NotSaved) problem_ = ListProblem::Unreadable;
        return;
    }
    problem_ = ListProblem::None;
    QElapsedTimer sinceEvents;
    for (int line = 0; !file.atEnd(); ++line) {
        if (line % kLinesPerClockRead == 0 &&
            (line == 0 || sinceEvents.elapsed() >= kEventsEveryMs)) {
            runtime_.doEvents();
            sinceEvents.start();
        }
        const std::optional<std::string> text = file.readLine();
        if (!text || text->empty()) continue;
        if (const auto name = names.find(*text); name != names.end()) name->second = true;
    }
}

QString ListKeeper::refusal(const std::string& name) const {
    if (list_.kind != AuthorizedList::Kind::Snapshot) {
        return QCoreApplication::translate("guard", "l'elenco è dell'amministratore, in %1")
            .arg(QDir::toNativeSeparators(list_.path));
    }
    if (!canBeAListLine(name))
        return QCoreApplication::translate("guard", "il nome non può essere una riga dell'elenco");
    return {};
}

// The entry's identity as the service gives it now is kept, and the name added to the file.
QString ListKeeper::add(const std::string& name) {
    const std::vector<std::string> names = readPhonebook(ras_);
    known_.add(name, names, ras_.entryIdentities(), ras_.entryDials());
    if (const QString failure = appendToAuthorizedFile(filePath_, name, list_.snapshotLink);
        !failure.isEmpty()) {
        return failure;
    }
    if (!names_.contains(nameText(name))) {
        names_ << nameText(name);
        Q_EMIT entriesListed(names_);
    }
    return {};
}

}  // namespace guard
