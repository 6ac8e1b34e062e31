// SPDX-License-Identifier: MIT
// The caller's unit from a /proc of the test's own: the unified hierarchy's last service or
// scope, and nothing for a file that is not the kernel's or a name that is no unit's.

#include "caller_unit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct CgroupCase {
    const char* name;
    QByteArray cgroup;  // the file's content; a null one: no file at all
    QString unit;
};

TEST(CallerUnit, IsTheLastServiceOrScopeOfTheUnifiedHierarchy) {
    const std::vector<CgroupCase> cases{
        {"session", "0::/user.slice/user-1000.slice/session-2.scope\n", "session-2.scope"},
        {"system service", "0::/system.slice/cron.service\n", "cron.service"},
        {"user service", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/x.service\n",
         "x.service"},
        {"escaped name", "0::/system.slice/system-getty.slice/getty@tty1.service\n",
         "getty@tty1.service"},
        {"legacy lines first", "12:pids:/a\n1:name=systemd:/b.service\n0::/init.scope\n",
         "init.scope"},
        {"no unit", "0::/\n", ""},
        {"only a legacy hierarchy", "1:name=systemd:/system.slice/cron.service\n", ""},
        {"a control character", "0::/system.slice/evil\x1b[2J.service\n", ""},
        {"a look-alike suffix", "0::/system.slice/cron.servicex\n", ""},
        {"a name too long", "0::/" + QByteArray(300, 'a') + ".service\n", ""},
        {"past the first 4 KiB", QByteArray(5000, '#') + "\n0::/late.service\n", ""},
        {"no file", QByteArray(), ""},
    };
    for (const CgroupCase& made : cases) {
        QTemporaryDir proc;
        ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("42")));
        if (!made.cgroup.isNull()) {
            QFile file(proc.filePath(QStringLiteral("42/cgroup")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(made.cgroup);
        }
        EXPECT_EQ(service::unitOfProcess(42, proc.path()), made.unit) << made.name;
    }
}

}  // namespace
