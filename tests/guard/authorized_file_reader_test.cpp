// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "guard/authorized_file_reader.h"

namespace {

using Lines = std::vector<std::optional<std::string>>;

// Checks how guard::AuthorizedFileReader splits a file into lines and which paths it agrees to
// open. The line tests write exact bytes to a temporary file, read them back through this loop
// until atEnd(), and compare the whole sequence. A nullopt element stands for a line the reader
// passed over without storing, which is different from an empty line.
Lines readAll(const QString& path) {
    guard::AuthorizedFileReader reader;
    EXPECT_TRUE(reader.open(path));
    Lines lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine());
    return lines;
}

// The QFile is closed by its destructor on return, so the bytes are on disk before the caller
// opens the path.
QString writeFile(const QTemporaryDir& folder, const std::string& bytes) {
    const QString path = folder.filePath(QStringLiteral("Dialsentry.dat"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

struct ReadCase {
    const char* label;
    std::string bytes;
    Lines lines;
};
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.label;
}

class ReadingLines : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingLines, SplitsAtCrLfOrALoneCrOrLf) {
    QTemporaryDir folder;
    EXPECT_EQ(readAll(writeFile(folder, GetParam().bytes)), GetParam().lines);
}

// Longer than the 256 bytes that another case expects to be kept whole.
const std::string kLongLine(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingLines,
    ::testing::Values(
        ReadCase{"empty", "", {}}, ReadCase{"crlf", "isp\r\noffice\r\n", {"isp", "office"}},
        ReadCase{"lone_cr", "isp\roffice\r", {"isp", "office"}},
        ReadCase{"last_line_unterminated", "isp\r\noffice", {"isp", "office"}},
        ReadCase{"lone_lf", "isp\noffice\n", {"isp", "office"}},
        ReadCase{"mixed", "isp\r\noffice\nhome\r", {"isp", "office", "home"}},
        ReadCase{"lf_cr_is_two_ends", "isp\n\roffice", {"isp", "", "office"}},
        ReadCase{"empty_lines", "\r\n\r\r\n", {"", "", ""}},
        ReadCase{"trailing_blank_kept", "isp \r\n", {"isp "}},
        ReadCase{"256_bytes_kept", std::string(256, 'n') + "\r\n", {std::string(256, 'n')}},
        ReadCase{
            "longer_line_unstored", "a\r\n" + kLongLine + "\r\nb\r\n", {"a", std::nullopt, "b"}},
        ReadCase{"binary", std::string("\0\xff\r\n", 4), {std::string("\0\xff", 2)}},
        ReadCase{"byte_order_mark_is_an_editors", "\xEF\xBB\xBFisp\r\noffice", {"isp", "office"}},
        ReadCase{"byte_order_mark_alone", "\xEF\xBB\xBF", {}},
        ReadCase{"byte_order_mark_later_is_in_the_name",
                 "isp\n\xEF\xBB\xBFoffice",
                 {"isp", "\xEF\xBB\xBFoffice"}},
        ReadCase{"two_byte_order_marks_keep_the_second",
                 "\xEF\xBB\xBF\xEF\xBB\xBFisp",
                 {"\xEF\xBB\xBFisp"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(ReadingLines, ACrLfSplitAcrossReadsIsOneTerminator) {
    // The reader takes 64 KiB at a time; put a CR at the last byte of the first read.
    std::string bytes = "p\r\n";
    // 3 bytes for "p\r\n" plus 16382 * 4 make 65531, so "abcd" fills offsets 65531 to 65534 and
    // its CR lands on 65535. The LF is then the first byte of the next read.
    for (int i = 0; i < 16382; ++i) bytes += "ab\r\n";
    bytes += "abcd\r\nend";
    ASSERT_EQ(bytes[64 * 1024 - 1], '\r');
    QTemporaryDir folder;
    const Lines lines = readAll(writeFile(folder, bytes));
    // One "p", 16382 times "ab", then "abcd" and "end". A CR LF counted twice at the boundary
    // would add an empty line before "end".
    ASSERT_EQ(lines.size(), 16385u);
    EXPECT_EQ(lines[16382], "ab");
    EXPECT_EQ(lines[16383], "abcd");
    EXPECT_EQ(lines[16384], "end");
}

TEST(OpeningTheFile, OnlyARegularFileOpens) {
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.dat"));
    const QString directory = folder.filePath(QStringLiteral("folder.dat"));
    const QString fifo = folder.filePath(QStringLiteral("fifo.dat"));
    const QString device = folder.filePath(QStringLiteral("zero.dat"));
    ASSERT_TRUE(QDir().mkdir(directory));
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reached through a link, so the check has to hold for the link's target; reading this device
    // would never come to an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {missing, directory, fifo, device}) {
        guard::AuthorizedFileReader reader;
        EXPECT_FALSE(reader.open(path)) << path.toStdString();
        // After a refused open, a loop on atEnd() stops at once.
        EXPECT_TRUE(reader.atEnd());
    }
}

}  // namespace
