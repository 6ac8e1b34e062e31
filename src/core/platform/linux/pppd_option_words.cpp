// SPDX-License-Identifier: MIT
#include "platform/linux/pppd_option_words.h"

#include <cctype>

namespace platform::linux_backend {
namespace {

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int digitValue(char c, int base) {
    int value = base;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

char letterEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 's':
            return ' ';
        case 't':
            return '\t';
        default:
            return c;
    }
}

}  // namespace

std::vector<std::string> PppdOptionWords::split(std::string_view text) {
    PppdOptionWords words(text);
    std::vector<std::string> list;
    while (words.skipBlanksAndComments()) list.push_back(words.word());
    return list;
}

// Whether a word begins here, past blanks, comments and joined lines.
bool PppdOptionWords::skipBlanksAndComments() {
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == '#') {
            const std::size_t end = text_.find('\n', at_);
            at_ = end == std::string_view::npos ? text_.size() : end + 1;
        } else if (c == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
            at_ += 2;
        } else if (isBlank(c)) {
            ++at_;
        } else {
            return true;
        }
    }
    return false;
}

std::string PppdOptionWords::word() {
    std::string word;
    char quote = '\0';
    if (text_[at_] == '"' || text_[at_] == '\'') quote = text_[at_++];
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (quote != '\0' && c == quote) {
            ++at_;
            break;
        }
        if (quote == '\0' && (isBlank(c) || c == '#')) break;
        ++at_;
        if (c == '\\') {
            escaped(word);
        } else {
            word += c;
        }
    }
    return word;
}

void PppdOptionWords::escaped(std::string& word) {
    if (at_ >= text_.size()) return;
    const char c = text_[at_];
    if (c == '\n') {
        ++at_;
    } else if (digitValue(c, 8) >= 0) {
        word += static_cast<char>(digits(8, 3));
    } else if (c == 'x') {
        ++at_;
        word += static_cast<char>(digits(16, 2));
    } else {
        ++at_;
        word += letterEscape(c);
    }
}

int PppdOptionWords::digits(int base, int most) {
    int value = 0;
    for (int n = 0; n < most && at_ < text_.size(); ++n) {
        const int digit = digitValue(text_[at_], base);
        if (digit < 0) break;
        value = value * base + digit;
        ++at_;
    }
    return value;
}

}  // namespace platform::linux_backend
