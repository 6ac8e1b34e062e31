// SPDX-License-Identifier: MIT
// The program may hold as many descriptors as the system lets it; the programs it starts get the
// limit it was started with.

#include "desktop/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

rlimit currentLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

TEST(DescriptorLimitTest, TheSoftLimitIsRaisedToTheHardOneAndPutBackForChildren) {
    rlimit started = currentLimit();
    ASSERT_GT(started.rlim_max, 64U);
    // Started as a desktop session starts programs: a soft limit below the hard one.
    if (started.rlim_cur == started.rlim_max) {
        started.rlim_cur = std::min<rlim_t>(1024, started.rlim_max / 2);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &started), 0);
    }

    desktop::DescriptorLimit::raise();

    EXPECT_EQ(currentLimit().rlim_cur, started.rlim_max);
    EXPECT_EQ(currentLimit().rlim_max, started.rlim_max);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(currentLimit().rlim_cur == started.rlim_cur ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a forked child kept the raise";

    // As the links of the window start their programs.
    const QTemporaryDir folder;
    const QString seen = folder.filePath(QStringLiteral("limit"));
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("ulimit -Sn > \"$0\".part && mv "
                                                        "\"$0\".part \"$0\""),
                                         seen}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(seen); }, 10000));
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed().toULongLong(), started.rlim_cur);
}

}  // namespace
