// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/linux/peer_dial_identity.h"
#include "platform/linux/ppp_link_monitor.h"
#include "platform/linux/ppp_links.h"
#include "platform/linux/pppd_files_watch.h"
#include "platform/linux/pppd_processes.h"
#include "platform/linux/pppd_starter.h"
#include "platform/linux/process_exit_watch.h"
#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// Where the pppd backend looks; tests put copies of their own in every place.
struct PppPlaces {
    std::filesystem::path peers = "/etc/ppp/peers";
    std::filesystem::path proc = "/proc";
    std::filesystem::path mountTable = "/proc/self/mountinfo";
    std::filesystem::path netClass = "/sys/class/net";
    std::filesystem::path run = "/run";            // where pppd keeps a pid file for each link
    std::filesystem::path pppFolder = "/etc/ppp";  // `options`, and `options.TTY` of a device
    // The home folder of a user, where pppd reads `.ppprc`; none where the user has none.
    std::function<std::optional<std::filesystem::path>(uid_t)> homeOf = homeFolderOf;

    static std::optional<std::filesystem::path> homeFolderOf(uid_t user);
};

// What the pppd backend is told of the backends beside it, by whoever chose it.
struct PppCompany {
    // A backend beside this one that starts pppds for connections it lists itself: they are left
    // out of this listing, so that no connection is listed twice, and account for their links all
    // the same. None: every pppd is listed.
    std::optional<PppdStarter> listedBeside = std::nullopt;
    // Why no other backend stands beside it, for people, where that is why it guards alone (the
    // one it was chosen instead of is not running): told with its own reason when it has nothing
    // to guard.
    QString aloneBecause = {};
};

// Remote Access over pppd. The phonebook is the regular files of the peers folder, in name
// order. An active connection is a running pppd (see PppdProcesses) and each peer it was started
// for (`pppd call NAME`, one connection for every call, all with the pid as handle), newest
// first; hanging up sends SIGTERM, as poff does.
//
// A pppd the phonebook cannot describe (one given options beyond a harmless few, calling an odd
// peer name, two peers or none: see PppdCommandLine) is listed with the identity kUnlistedIdentity,
// so that no line ever authorizes it. So is a network link of type PPP that is up and that no
// listed pppd accounts for (see PppLinks): it is listed after the pppds, under its own name, with a
// handle no pid can have, and hanging it up sets the link down.
//
// Each entry has a dial identity (see PeerDialIdentity): a digest of every file pppd reads for
// `pppd call NAME`, and the number it dials where that can be read. A connection a peer
// describes has the identity of that peer as its files stand now, read with the `.ppprc` of the
// user the pppd runs for (its real user, whose home pppd looks in); the entries' identities are
// read with that of the user this program runs as, root for the service. A pppd of another user
// whose `.ppprc` differs from it, even by being there, is thus refused: what that user's file
// adds to the peer is nothing the snapshot took. A peer whose files name a file relative to the
// folder pppd was started in makes connections that no entry describes. What a pppd of options
// of its own dials is read the same way, its command line after the files pppd reads first, so
// that it can be shown: its identity is kUnlistedIdentity all the same.
//
// The files are read at a listing of the entries, and for a connection, once, and again only
// after the kernel's file events tell of a change to one of them (see PppdFilesWatch), which is
// also told to the caller of onEntriesChanged. Where the events cannot be had, or a file's
// folder cannot be watched, they are read at every listing.
//
// Each listing scans the process folder afresh and tells what it may have missed: processes the
// process folder hides from this process (hidepid), or a link that no pppd accounts for when
// this process cannot set links down. A folder that cannot be read fails the listing. Changes
// are reported: a ppp link that appears, changes or goes, the end of a pppd asked to end, and,
// where the kernel's process events come, any process that may have become or stopped being a
// pppd. Every change is told where all of these and the file events can be had.
class PppRemoteAccess : public RemoteAccess {
  public:
    // A handle of a link has this bit, which no pid has.
    static constexpr RasHandle kLinkHandle = 0x80000000U;

    explicit PppRemoteAccess(PppPlaces places = {}, PppCompany company = {},
                             MidStartRereads rereads = {});
    // pppd's options files beside the peers folder, as /etc/ppp is beside /etc/ppp/peers.
    PppRemoteAccess(std::filesystem::path peersFolder, std::filesystem::path procFolder);
    ~PppRemoteAccess() override;

    RemoteAccessDescription description() const override;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    bool tellsEveryChange() override;
    std::uint32_t blindSpot() override { return blindSpot_; }
    std::string connectionIdentity(RasHandle connection) override;
    std::vector<std::string> entryIdentities() override { return entryIdentities_; }
    std::vector<std::string> entryDials() override { return entryDials_; }
    std::string connectionDial(RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override;

    // How many times a peer's files have been read since the start: what the file events save.
    std::size_t peerReadings() const { return peerReadings_; }

  private:
    // A pppd of the last listing: the options that decide what it dials (`call NAME` alone for
    // one its peer describes), and the user it runs for.
    struct PppdCall {
        std::vector<std::string> options;
        std::optional<uid_t> user;
        unsigned long long started = 0;
    };
    using DialKey = std::pair<std::vector<std::string>, uid_t>;

    std::vector<std::string> peers() const;
    std::uint32_t listConnections(std::vector<ActiveConnection>& connections);
    void listPppds(std::vector<PppdProcess>& pppds, std::vector<ActiveConnection>& connections);
    void listLinks(const std::vector<PppdProcess>& pppds,
                   std::vector<ActiveConnection>& connections);
    std::uint32_t hangUpPppd(pid_t pid);
    std::uint32_t hangUpLink(RasHandle connection);
    void forgetDialsIfChanged();
    const PeerDialIdentity& dialOf(const std::vector<std::string>& options, uid_t user,
                                   bool described);
    PeerDialIdentity readDial(const std::vector<std::string>& options, uid_t user, bool& lasting);
    const std::optional<std::filesystem::path>& homeOf(uid_t user);
    const PeerDialIdentity* connectionDialOf(RasHandle connection);
    PppdCall pppdCall(const PppdProcess& pppd, std::vector<std::string> options,
                      const std::unordered_map<RasHandle, PppdCall>& previous) const;

    PppPlaces places_;
    PppCompany company_;
    PppdProcesses processes_;
    PppLinks links_;
    std::unique_ptr<PppLinkMonitor> linkMonitor_;
    std::unique_ptr<ProcessExitWatch> exits_;

    // What the last listing found.
    std::uint32_t blindSpot_ = kRasSuccess;
    std::unordered_set<RasHandle> unlisted_;
    std::vector<PppLink> unaccountedLinks_;

    // What the entries dial, as the last listing of them found.
    std::vector<std::string> entryIdentities_;
    std::vector<std::string> entryDials_;
    std::unordered_map<RasHandle, PppdCall> pppdCalls_;

    // What was read for each set of options and user, until a file event tells of a change; a
    // reading that is not watched whole, or for options no peer describes, lasts for one listing:
    // pppds of options of their own, however many are started, are never kept beyond it.
    struct Dial {
        PeerDialIdentity dial;
        bool lasting;
    };
    PppdFilesWatch filesWatch_;
    std::map<DialKey, Dial> dials_;
    std::unordered_map<uid_t, std::optional<std::filesystem::path>> homes_;
    std::size_t peerReadings_ = 0;
};

}  // namespace platform::linux_backend
