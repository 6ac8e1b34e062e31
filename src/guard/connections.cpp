/*
 * Lists the active connections into a fixed buffer made afresh for each call. EnumConn gives the
 * first one's name, and ExitConn asks the service to end each one listed.
 */
#include <algorithm>
#include <memory>

#include "guard/phonebook.h"
#include "shell/frm_main.h"

namespace {

// One zero-filled buffer of 256 connection records per call, as the service expects it.
struct ConnectionBuffer {
    std::unique_ptr<platform::RasConnA[]> records =
        std::make_unique<platform::RasConnA[]>(guard::kBufferRecords);
    std::uint32_t size = 0;
    std::uint32_t count = 0;

    ConnectionBuffer() {
        // The service reads the record size from the first record, so it must be set before the
        // call.
        records[0].dwSize = sizeof(platform::RasConnA);
        size = records[0].dwSize * guard::kBufferRecords;
    }

    std::uint32_t enumerate(platform::RemoteAccess& ras) {
        return ras.RasEnumConnectionsA(records.get(), &size, &count);
    }

    // The service may count more connections than fit: 300 reported gives 256, the records that
    // can be read.
    std::uint32_t filled() const { return std::min(count, guard::kBufferRecords); }
};

}  // namespace

std::string frmMain::EnumConn() {
    ConnectionBuffer buffer;
    buffer.enumerate(services_.ras);
    if (buffer.filled() == 0) return {};
    return guard::entryName(buffer.records[0].szEntryName);
}

void frmMain::ExitConn() {
    ConnectionBuffer buffer;
    // Unlike EnumConn, which looks only at the count, any result but success ends nothing here.
    if (buffer.enumerate(services_.ras) != platform::kRasSuccess) return;
    for (std::uint32_t i = 0; i < buffer.filled(); ++i) {
        services_.ras.RasHangUpA(buffer.records[i].hrasconn);
    }
}
