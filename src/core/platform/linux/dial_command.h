// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// A command that pppd runs through the shell (`connect`, `init`, `disconnect`, `welcome`,
// `pty`), as far as it tells what is dialed: the files it names by absolute path (the program,
// a script), and, where it runs chat, the script file chat reads (`-f FILE`, perhaps relative),
// the number `-T` gives, and the number an ATD command of its own script words dials. The words
// are split as a shell splits them (blanks, quotes, backslashes); nothing is run or expanded.
class DialCommand {
  public:
    explicit DialCommand(std::string_view command);

    const std::vector<std::string>& filesByPath() const { return files_; }
    const std::string& chatScriptFile() const { return chatFile_; }
    const std::string& chatNumber() const { return chatNumber_; }  // -T NUMBER
    const std::string& dialedNumber() const { return dialed_; }    // ATD... in the script words

    // The number of the first ATD command in a chat script (ATDT, ATDP or ATD, in any case):
    // the digits and dialling characters after it, at most 64; "\T" where the script dials the
    // number chat is given with -T. Nothing where no ATD is followed by a number.
    static std::string numberDialedIn(std::string_view script);

  private:
    static std::vector<std::string> shellWords(std::string_view command);
    void readChat(const std::vector<std::string>& words, std::size_t program);

    std::vector<std::string> files_;
    std::string chatFile_;
    std::string chatNumber_;
    std::string dialed_;
};

}  // namespace platform::linux_backend
