// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace desktop {

// The user's runtime folder, $XDG_RUNTIME_DIR, taken only when it is fit to hold the lock and the
// socket of the single instance: an absolute path to a folder that belongs to the user and that no
// one else may enter (mode 0700). Without one, Qt would quietly fall back on a folder under /tmp;
// here no other folder stands in, and problem() says what is wrong instead.
class RuntimeFolder {
  public:
    // The folder that XDG_RUNTIME_DIR names, in this process's environment.
    static RuntimeFolder fromEnvironment();

    // The folder that `variable`, a value of XDG_RUNTIME_DIR, names; empty for an unset one.
    explicit RuntimeFolder(const QString& variable);

    // The folder with every link resolved; empty when there is none fit for use.
    const QString& path() const { return path_; }
    // Why there is none, in Italian, for the user; empty when there is one.
    const QString& problem() const { return problem_; }

  private:
    QString path_;
    QString problem_;
};

}  // namespace desktop
