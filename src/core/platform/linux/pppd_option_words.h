// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// The words of a pppd options file, split as pppd splits them: blanks between words; '#' outside
// a word's quotes begins a comment to the end of the line, and ends a word it meets; a word that
// begins with ' or " runs to the same quote, blanks and '#' included; a backslash escapes the
// next character (\n, \t, \s for a blank and the other C letters, up to three octal digits, \x
// and up to two hex digits, any other character for itself) and a backslash before a newline
// joins the lines. A file is split in one pass, so its words are never more than its bytes.
class PppdOptionWords {
  public:
    static std::vector<std::string> split(std::string_view text);

  private:
    explicit PppdOptionWords(std::string_view text) : text_(text) {}
    bool skipBlanksAndComments();
    std::string word();
    void escaped(std::string& word);
    int digits(int base, int most);

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace platform::linux_backend
