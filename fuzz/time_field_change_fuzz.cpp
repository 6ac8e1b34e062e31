// SPDX-License-Identifier: MIT
// A real time field, offscreen, edited as a user and the program edit it, with the field's Change
// rule wired as the window wires it. After every edit: no "." is left, the text is at most five
// characters, and there has been one warning for each run of the rule that ended on a
// five-character text that is not HH:MM within the day.
//
// The input is text, one edit a line: a letter, then what the edit types, pastes or sets.
//   t<text>  type it key by key          p<text>  select all, paste it    s<text>  set the text
//   b backspace   d delete   l left   r right   h home   e end   a select all   u undo   y redo
//   x<start><length>  select from a digit's place, for a digit's count of characters
// Any other line types its whole self.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "schedule/time_field_rules.h"

namespace {

void require(bool holds, const char* broken) {
    if (holds) return;
    std::fprintf(stderr, "time field: %s\n", broken);
    std::abort();
}

bool isWithinTheDay(const QString& text) {
    for (const int i : {0, 1, 3, 4}) {
        if (text[i] < u'0' || text[i] > u'9') return false;
    }
    return text[2] == u':' && text.left(2).toInt() <= 23 && text.mid(3).toInt() <= 59;
}

bool isMalformed(const QString& text) {
    return text.size() == 5 && !isWithinTheDay(text);
}

// txtTime as its check box leaves it when checked: the design text, all of it selected. Its
// Change rule is counted run by run.
class TimeField {
  public:
    TimeField() {
        field_.setMaxLength(5);
        field_.setText(QStringLiteral("00:00"));
        field_.selectAll();
        QObject::connect(&field_, &QLineEdit::textChanged, [this] { change(); });
    }

    void edit(const QString& line) {
        const QString argument = line.mid(1);
        switch (line.isEmpty() ? u'\0' : line[0].unicode()) {
            case u't':
                type(argument);
                break;
            case u'p':
                field_.selectAll();
                field_.insert(argument);
                break;
            case u's':
                field_.setText(argument);
                break;
            case u'x':
                select(argument);
                break;
            case u'b':
                key(Qt::Key_Backspace);
                break;
            case u'd':
                key(Qt::Key_Delete);
                break;
            case u'l':
                key(Qt::Key_Left);
                break;
            case u'r':
                key(Qt::Key_Right);
                break;
            case u'h':
                key(Qt::Key_Home);
                break;
            case u'e':
                key(Qt::Key_End);
                break;
            case u'a':
                field_.selectAll();
                break;
            case u'u':
                field_.undo();
                break;
            case u'y':
                field_.redo();
                break;
            default:
                type(line);
        }
        checkAfterEdit();
    }

  private:
    void change() {
        schedule::timeFieldChange(field_, [this](const QString& prompt) {
            require(prompt == schedule::badTimeMessage(), "a warning with another text");
            ++warnings_;
        });
        if (isMalformed(field_.text())) ++malformedRuns_;
    }

    void type(const QString& text) {
        for (const QChar c : text) key(Qt::Key_unknown, QString(c));
    }

    void select(const QString& argument) {
        if (argument.size() < 2 || !argument[0].isDigit() || !argument[1].isDigit()) return;
        field_.setSelection(argument[0].digitValue(), argument[1].digitValue());
    }

    void key(int code, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(&field_, &press);
    }

    void checkAfterEdit() const {
        const QString text = field_.text();
        require(!text.contains(u'.'), "a point is left in the field");
        require(text.size() <= 5, "the text is longer than five characters");
        require(warnings_ == malformedRuns_, "warnings and malformed runs differ");
    }

    QLineEdit field_;
    int warnings_ = 0;
    int malformedRuns_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole run: the fuzzer leaves by exit(), never through the end of a scope.
    static int argc = 1;
    static char name[] = "fuzz_time_field_change";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return application == nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TimeField field;
    for (const QString& line : input.split(u'\n')) field.edit(line);
    return 0;
}
