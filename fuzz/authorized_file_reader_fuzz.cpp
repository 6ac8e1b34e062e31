// SPDX-License-Identifier: MIT
// Any bytes at all as Dialsentry.dat: the reader must end, never hand out a line longer than an
// entry name or one holding a CR or an LF, and give exactly the lines that the file's format
// gives.

#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guard/authorized_file_reader.h"
#include "platform/ras.h"

namespace {

using Lines = std::vector<std::optional<std::string>>;

void require(bool holds, const char* broken) {
    if (holds) return;
    std::fprintf(stderr, "authorized file reader: %s\n", broken);
    std::abort();
}

// The lines of the file read the plain way: a line ends at CR LF, at a CR alone or at an LF
// alone, the last one also without a terminator, a line longer than an entry name is no name
// at all, and a UTF-8 byte-order mark at the very start is an editor's, not part of a line.
Lines linesOf(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    Lines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        const std::string_view line = bytes.substr(start, end - start);
        if (line.size() <= platform::kEntryNameMaxLength) {
            lines.emplace_back(line);
        } else {
            lines.emplace_back(std::nullopt);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

// A first byte '+' puts the rest across the edge of the 64 KiB that the reader takes at a time,
// after one long line, so that lines and CR LF pairs are cut by a refill of its buffer.
std::string fileFrom(std::string_view input) {
    if (input.empty() || input[0] != '+') return std::string(input);
    const std::string_view rest = input.substr(1);
    const std::size_t edge = 64 * 1024;
    return std::string(edge - std::min(rest.size() / 2, edge), 'x') + std::string(rest);
}

// The file lives in memory and is rewritten for each input; the reader opens it by its path.
struct MemoryFile {
    int fd;
    QString path;
};

const MemoryFile& memoryFile() {
    static const MemoryFile file = [] {
        const int fd = ::memfd_create("Dialsentry.dat", MFD_CLOEXEC);
        require(fd >= 0, "no memory file");
        return MemoryFile{fd, QStringLiteral("/proc/self/fd/%1").arg(fd)};
    }();
    return file;
}

void rewrite(const MemoryFile& file, const std::string& bytes) {
    require(::ftruncate(file.fd, 0) == 0, "cannot empty the memory file");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::pwrite(file.fd, bytes.data() + written, bytes.size() - written,
                                     static_cast<off_t>(written));
        require(got > 0, "cannot write the memory file");
        written += static_cast<std::size_t>(got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fileFrom({reinterpret_cast<const char*>(data), size});
    rewrite(memoryFile(), file);

    guard::AuthorizedFileReader reader;
    require(reader.open(memoryFile().path), "a small regular file does not open");
    Lines lines;
    while (!reader.atEnd()) {
        // Every line takes at least one byte of the file.
        require(lines.size() < file.size(), "reading does not end");
        const std::optional<std::string> line = reader.readLine();
        if (line) {
            require(line->size() <= platform::kEntryNameMaxLength, "a line longer than a name");
            require(line->find_first_of("\r\n") == std::string::npos, "a line holds a CR or LF");
        }
        lines.push_back(line);
    }
    require(lines == linesOf(file), "the lines are not the file's lines");
    return 0;
}
