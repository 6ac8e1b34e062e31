// SPDX-License-Identifier: MIT
#include "platform/linux/dial_command.h"

#include <algorithm>
#include <cctype>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kChat = "chat";
constexpr std::string_view kChatNumber = "\\T";
constexpr std::size_t kNumberMaxLength = 64;

std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDialling(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ',';
}

// chat's options that take a value; the others are letters alone.
bool takesValue(char option) {
    return std::string_view("fTUtr").find(option) != std::string_view::npos;
}

}  // namespace

DialCommand::DialCommand(std::string_view command) {
    const std::vector<std::string> words = shellWords(command);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].starts_with('/')) files_.push_back(words[i]);
        if (fileName(words[i]) == kChat) readChat(words, i);
    }
}

// chat [-eEvVsS] [-f FILE] [-T NUMBER] [-U NUMBER] [-t SECONDS] [-r FILE] [SCRIPT...], the value
// either the next word or the rest of the option's own.
void DialCommand::readChat(const std::vector<std::string>& words, std::size_t program) {
    std::string script;
    for (std::size_t i = program + 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-' || !takesValue(word[1])) {
            if (!word.starts_with('-')) script += word + ' ';
            continue;
        }
        std::string value = word.substr(2);
        if (value.empty() && i + 1 < words.size()) value = words[++i];
        if (word[1] == 'f' && chatFile_.empty()) chatFile_ = value;
        if (word[1] == 'T' && chatNumber_.empty()) chatNumber_ = value;
    }
    if (dialed_.empty()) dialed_ = numberDialedIn(script);
}

std::string DialCommand::numberDialedIn(std::string_view script) {
    for (std::size_t at = 0; at + 3 <= script.size(); ++at) {
        if (std::toupper(static_cast<unsigned char>(script[at])) != 'A' ||
            std::toupper(static_cast<unsigned char>(script[at + 1])) != 'T' ||
            std::toupper(static_cast<unsigned char>(script[at + 2])) != 'D')
            continue;
        std::size_t start = at + 3;
        if (start < script.size() &&
            std::string_view("TtPp").find(script[start]) != std::string_view::npos)
            ++start;
        if (script.substr(start).starts_with(kChatNumber)) return std::string(kChatNumber);
        std::size_t end = start;
        while (end < script.size() && end - start < kNumberMaxLength && isDialling(script[end]))
            ++end;
        if (end > start) return std::string(script.substr(start, end - start));
    }
    return {};
}

std::vector<std::string> DialCommand::shellWords(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = '\0';
            else
                word += c;
        } else if (c == '\\' && i + 1 < command.size() &&
                   (quote == '\0' ||
                    std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos)) {
            word += command[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = '\0';
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (isBlank(c) || c == ';' || c == '|' || c == '&') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace platform::linux_backend
