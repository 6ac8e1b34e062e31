// SPDX-License-Identifier: MIT
#include "guard/known_entries.h"

#include <algorithm>

#include "platform/ras.h"

namespace guard {
namespace {

const std::string& at(const std::vector<std::string>& texts, std::size_t i) {
    static const std::string kNone;
    return i < texts.size() ? texts[i] : kNone;
}

}  // namespace

void KnownEntries::take(const std::vector<std::string>& names,
                        const std::vector<std::string>& identities,
                        const std::vector<std::string>& dials,
                        const std::unordered_set<std::string>& authorized,
                        EntryChange::Since since) {
    entries_.clear();
    told_.clear();
    since_ = since;
    const bool identified = identities.size() == names.size();
    const bool dialed = dials.size() == names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!authorized.contains(names[i])) continue;
        entries_[names[i]].push_back(
            {identified ? identities[i] : std::string(), dialed ? dials[i] : std::string()});
    }
}

void KnownEntries::add(const std::string& name, const std::vector<std::string>& names,
                       const std::vector<std::string>& identities,
                       const std::vector<std::string>& dials) {
    std::vector<Entry>& kept = entries_[name];
    kept.clear();
    told_.erase(name);
    const bool identified = identities.size() == names.size();
    const bool dialed = dials.size() == names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        kept.push_back(
            {identified ? identities[i] : std::string(), dialed ? dials[i] : std::string()});
    }
}

bool KnownEntries::hasIdentity(const std::string& name) const {
    const auto entries = entries_.find(name);
    return entries != entries_.end() &&
           std::any_of(entries->second.begin(), entries->second.end(),
                       [](const Entry& entry) { return !entry.identity.empty(); });
}

bool KnownEntries::isTaken(const std::string& name, const std::string& identity) const {
    const auto entries = entries_.find(name);
    return !identity.empty() && identity != platform::kUnlistedIdentity &&
           entries != entries_.end() &&
           std::any_of(entries->second.begin(), entries->second.end(),
                       [&identity](const Entry& entry) { return entry.identity == identity; });
}

std::string KnownEntries::dialOf(const std::string& name) const {
    const auto entries = entries_.find(name);
    if (entries == entries_.end()) return {};
    std::vector<std::string> dials;
    for (const Entry& entry : entries->second) {
        if (!entry.dial.empty() && std::find(dials.begin(), dials.end(), entry.dial) == dials.end())
            dials.push_back(entry.dial);
    }
    std::string joined;
    for (const std::string& dial : dials) joined += (joined.empty() ? "" : ", ") + dial;
    return joined;
}

bool KnownEntries::authorizes(const std::string& name, const std::string& identity) const {
    return identity.empty() || isTaken(name, identity);
}

std::optional<EntryChange> KnownEntries::changeOf(const std::string& name,
                                                  const std::string& identity) const {
    if (!hasIdentity(name) || identity.empty() || identity == platform::kUnlistedIdentity ||
        isTaken(name, identity)) {
        return std::nullopt;
    }
    return EntryChange{name, dialOf(name), {}, since_};
}

std::vector<EntryChange> KnownEntries::changedSince(const std::vector<std::string>& names,
                                                    const std::vector<std::string>& identities,
                                                    const std::vector<std::string>& dials) {
    std::vector<EntryChange> changes;
    if (identities.size() != names.size()) return changes;
    std::unordered_set<std::string> changedNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!hasIdentity(names[i]) || isTaken(names[i], identities[i])) continue;
        changedNames.insert(names[i]);
        if (!told_[names[i]].insert(identities[i]).second) continue;
        changes.push_back({names[i], dialOf(names[i]), at(dials, i), since_});
    }
    // A name whose every entry is back as it was taken is told again at its next change.
    std::erase_if(told_,
                  [&changedNames](const auto& told) { return !changedNames.contains(told.first); });
    return changes;
}

QMap<QString, QString> KnownEntries::dials() const {
    QMap<QString, QString> shown;
    for (const auto& [name, entries] : entries_) {
        if (const std::string dial = dialOf(name); !dial.empty())
            shown.insert(QString::fromStdString(name), QString::fromStdString(dial));
    }
    return shown;
}

}  // namespace guard
