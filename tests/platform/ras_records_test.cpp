// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ras_records.h"

namespace {

using platform::fillConnections;
using platform::fillEntryNames;
using platform::toEntryName;

// Checks how backend names become the fixed-size records a caller receives: toEntryName maps a
// name to at most 256 bytes, and fillEntryNames and fillConnections lay names out in an array the
// caller owns. The caller puts the record size in the first record's dwSize and the array's size
// in bytes in `size`, and gets back a status, a count and, when the array is too small, the size
// needed. The filled arrays are read back as raw bytes, so the offsets are checked without relying
// on the structs' own fields.
struct NameCase {
    const char* label;
    std::string backendName;
    std::string entryName;
};
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class EntryNameMapping : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameMapping, KeepsNamesWholeAndNeverBreaksALine) {
    EXPECT_EQ(toEntryName(GetParam().backendName), GetParam().entryName);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameMapping,
    ::testing::Values(
        NameCase{"plain", "isp", "isp"},
        NameCase{"case and blanks kept", " Office Dial ", " Office Dial "},
        NameCase{"non-ASCII bytes kept", "Uffició \xC3\xA8", "Uffició \xC3\xA8"},
        NameCase{"256 bytes whole", std::string(256, 'a'), std::string(256, 'a')},
        NameCase{"257 bytes cut", std::string(257, 'a'), std::string(256, 'a')},
        // 255 ASCII bytes then a two-byte character: the character does not fit and goes whole.
        NameCase{"cut on a character boundary", std::string(255, 'a') + "\xC3\xA8",
                 std::string(255, 'a')},
        NameCase{"newline", "evil\nisp", "evil\xEF\xBF\xBDisp"},
        NameCase{"carriage return", "evil\r\nisp", "evil\xEF\xBF\xBD\xEF\xBF\xBDisp"},
        NameCase{"zero byte", std::string("a\0b", 3),
                 "a\xEF\xBF\xBD"
                 "b"}),
    [](const auto& testInfo) {
        // googletest takes only letters, digits and underscores in a case's name, so "256 bytes
        // whole" becomes "256_bytes_whole".
        std::string name = testInfo.param.label;
        for (char& c : name) {
            // Without the cast a byte above 0x7F could reach isalnum as a negative number, which
            // is undefined.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(EntryRecords, NamesLandInTheirFieldsEvery264Bytes) {
    std::vector<platform::RasEntryNameA> records(4);
    records[0].dwSize = 264;
    std::uint32_t size = 264 * 4;
    std::uint32_t count = 0;
    ASSERT_EQ(fillEntryNames({"isp", "office"}, records.data(), &size, &count), 0u);
    EXPECT_EQ(count, 2u);
    const char* bytes = reinterpret_cast<const char*>(records.data());
    EXPECT_STREQ(bytes + 4, "isp");
    EXPECT_STREQ(bytes + 264 + 4, "office");
    // The array has room for four records and two are filled; the third one's name is still empty.
    EXPECT_EQ(bytes[264 * 2 + 4], '\0');
}

TEST(EntryRecords, ATooSmallBufferGetsTheSizeNeededAndNothingWritten) {
    std::vector<platform::RasEntryNameA> records(1);
    records[0].dwSize = 264;
    std::uint32_t size = 264;
    std::uint32_t count = 0;
    // Three names need 3 * 264 = 792 bytes and the array has 264.
    EXPECT_EQ(fillEntryNames({"a", "b", "c"}, records.data(), &size, &count), 603u);
    EXPECT_EQ(size, 264u * 3);
    // Not even "a", which would have fitted in the one record, is written.
    EXPECT_EQ(records[0].szEntryName[0], '\0');
}

TEST(EntryRecords, AWrongRecordSizeIsRefused) {
    std::vector<platform::RasEntryNameA> records(2);
    // The array is large enough for the one name, so only dwSize, four bytes short of 264, can
    // cause the refusal.
    records[0].dwSize = 260;
    std::uint32_t size = 264 * 2;
    std::uint32_t count = 0;
    EXPECT_EQ(fillEntryNames({"a"}, records.data(), &size, &count), 632u);
    EXPECT_EQ(count, 0u);
}

TEST(ConnectionRecords, HandlesAndNamesLandAtTheirOffsetsEvery412Bytes) {
    std::vector<platform::RasConnA> records(3);
    records[0].dwSize = 412;
    std::uint32_t size = 412 * 3;
    std::uint32_t count = 0;
    ASSERT_EQ(fillConnections({{0x11223344, "isp"}, {7, "rogue"}}, records.data(), &size, &count),
              0u);
    EXPECT_EQ(count, 2u);
    const char* bytes = reinterpret_cast<const char*>(records.data());
    std::uint32_t handle = 0;
    std::memcpy(&handle, bytes + 4, 4);
    EXPECT_EQ(handle, 0x11223344u);
    // The second handle lies at 412 + 4 = 416.
    std::memcpy(&handle, bytes + 416, 4);
    EXPECT_EQ(handle, 7u);
    EXPECT_STREQ(bytes + 8, "isp");
    EXPECT_STREQ(bytes + 412 + 8, "rogue");
}

// A name fits when toEntryName keeps it whole, a replaced character counting as its three bytes.
TEST(EntryNames, FitWhenKeptWhole) {
    EXPECT_TRUE(platform::fitsEntryName(std::string(256, 'a')));
    EXPECT_FALSE(platform::fitsEntryName(std::string(257, 'a')));
    // The line break becomes three bytes: 253 + 3 = 256 just fits, and 254 + 3 = 257 below does
    // not.
    EXPECT_TRUE(platform::fitsEntryName(std::string(253, 'a') + '\n'));
    EXPECT_FALSE(platform::fitsEntryName(std::string(254, 'a') + '\n'));
    // The two functions must agree at the limit: what fits comes out at exactly 256 bytes, with
    // nothing cut.
    for (const std::string& name : {std::string(256, 'a'), std::string(253, 'a') + '\r'})
        EXPECT_EQ(platform::toEntryName(name).size(), 256u);
}

}  // namespace
