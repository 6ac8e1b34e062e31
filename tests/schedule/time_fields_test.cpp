// SPDX-License-Identifier: MIT
// The rules of the two time pairs on real widgets, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "doubles/form_harness.h"
#include "schedule/time_field_rules.h"

namespace {

// Exercises the check box and time field rules for two independent pairs, first on bare widgets
// and finally in the real window. Mouse clicks, key presses and pastes travel through Qt's signals
// into the schedule functions, and prompts are collected in a list instead of being shown. The
// parameterised tests run for both pairs and compare the other pair's state before and after, so a
// handler wired to the wrong widgets fails. Most expected prompt counts depend on how often
// textChanged runs the handler.
const QString kBadTime =
    QStringLiteral("Formato ora non corretto!\r\nUtilizzare il formato HH:MM.");

// Both pairs with their design values, wired as the window wires them: Click to the box rule,
// Change (textChanged, also for texts set by the program) to the field rule.
struct TwoPairs {
    // Declared first because the widgets below take it as parent while they are initialised; as
    // their parent it also deletes them.
    QWidget window;
    QCheckBox* chkTime = new QCheckBox(QStringLiteral("chiusura connessione alle ore"), &window);
    QLineEdit* txtTime = new QLineEdit(&window);
    QCheckBox* chkShut = new QCheckBox(QStringLiteral("spegnimento computer alle"), &window);
    QLineEdit* txtShut = new QLineEdit(&window);
    QStringList boxes;  // every prompt given to the message box

    TwoPairs() {
        auto* layout = new QVBoxLayout(&window);
        // The casts give the braced list a single element type; without them the loop's
        // initializer list could not be deduced.
        for (QWidget* w : {static_cast<QWidget*>(chkTime), static_cast<QWidget*>(txtTime),
                           static_cast<QWidget*>(chkShut), static_cast<QWidget*>(txtShut)}) {
            layout->addWidget(w);
        }
        for (QLineEdit* field : {txtTime, txtShut}) {
            // Set before textChanged is connected, so the design values do not run the handler.
            field->setText(QStringLiteral("00:00"));
            field->setMaxLength(5);
            field->setEnabled(false);
        }
        // A local, so the textChanged lambdas below copy it. It keeps a pointer to this object,
        // which must therefore stay where it is.
        const schedule::MsgBox msgBox = [this](const QString& prompt) { boxes.append(prompt); };
        // clicked follows user clicks but not setChecked, so tests have to click the box to run
        // the rule.
        QObject::connect(chkTime, &QCheckBox::clicked,
                         [this] { schedule::timeBoxClick(*chkTime, *txtTime); });
        QObject::connect(chkShut, &QCheckBox::clicked,
                         [this] { schedule::timeBoxClick(*chkShut, *txtShut); });
        QObject::connect(txtTime, &QLineEdit::textChanged,
                         [this, msgBox] { schedule::timeFieldChange(*txtTime, msgBox); });
        QObject::connect(txtShut, &QLineEdit::textChanged,
                         [this, msgBox] { schedule::timeFieldChange(*txtShut, msgBox); });
        window.show();
        window.activateWindow();
        // Qt gives a widget focus only in the active window; without this wait the focus and caret
        // checks could fail by timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

enum class Pair { Time, Shut };

std::string pairName(Pair pair) {
    return pair == Pair::Time ? "Time" : "Shut";
}

// Everything a handler could touch on a pair.
std::string stateOf(QCheckBox& box, QLineEdit& field) {
    // One string for the whole state, so a single comparison covers it and a failure shows which
    // part changed.
    return "checked=" + std::to_string(box.isChecked()) +
           " enabled=" + std::to_string(field.isEnabled()) + " text=" + field.text().toStdString() +
           " caret=" + std::to_string(field.cursorPosition()) +
           " selection=" + field.selectedText().toStdString() +
           " focus=" + std::to_string(field.hasFocus());
}

// Lets a test name a pair by its enum value and reach that pair's widgets or its twin's.
// GoogleTest builds a new fixture for each test, so every test starts from unchecked boxes, 00:00
// and no prompts.
class TimePair : public ::testing::Test {
  protected:
    TwoPairs pairs;

    QCheckBox& box(Pair p) { return p == Pair::Time ? *pairs.chkTime : *pairs.chkShut; }
    QLineEdit& field(Pair p) { return p == Pair::Time ? *pairs.txtTime : *pairs.txtShut; }
    Pair twin(Pair p) { return p == Pair::Time ? Pair::Shut : Pair::Time; }
    std::string twinState(Pair p) { return stateOf(box(twin(p)), field(twin(p))); }
    void click(Pair p) { QTest::mouseClick(&box(p), Qt::LeftButton); }
};

// ---- Change of a field ------------------------------------------------------------------------

enum class Entry { Typed, Pasted };  // typed key by key after checking, or pasted over all

struct ChangeCase {
    const char* name;
    Entry entry;
    // UTF-8, entered as it stands; the field's limit of five characters still applies.
    const char* input;
    const char* text;  // the field's text afterwards; the caret is at its end, nothing selected
    int boxes;         // messages shown
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(Pair p, std::ostream* os) {
    *os << pairName(p);
}

// The parameter is a tuple because Combine crosses every entry case with both pairs.
class FieldChange : public TimePair,
                    public ::testing::WithParamInterface<std::tuple<ChangeCase, Pair>> {};

// Checks the box, enters the text one way or the other, then checks text, caret, prompts and the
// untouched twin.
TEST_P(FieldChange, NormalisesAndChecksOnlyItsOwnField) {
    const auto& [c, p] = GetParam();
    click(p);
    ASSERT_TRUE(field(p).isEnabled());
    // The full selection matters for typing: the first key replaces 00:00, whereas without it the
    // five-character limit would leave no room.
    ASSERT_EQ(field(p).selectedText(), QStringLiteral("00:00"));
    // Taken after the click, so the comparison covers the text entry alone.
    const std::string twinBefore = twinState(p);

    if (c.entry == Entry::Typed) {
        QTest::keyClicks(&field(p), QString::fromUtf8(c.input));  // replaces the selection
    } else {
        field(p).selectAll();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.input));
        // A paste changes the text in one step, so the handler first sees the complete text;
        // typing runs it after every key.
        field(p).paste();
    }

    EXPECT_EQ(field(p).text().toStdString(), c.text);
    EXPECT_EQ(field(p).cursorPosition(), field(p).text().size());
    EXPECT_FALSE(field(p).hasSelectedText());
    // The list holds c.boxes copies of the message, so both the number of prompts and their
    // wording are checked.
    EXPECT_EQ(pairs.boxes, QStringList(c.boxes, kBadTime));
    EXPECT_TRUE(box(p).isChecked());
    EXPECT_TRUE(field(p).isEnabled());
    EXPECT_EQ(twinState(p), twinBefore);
}

// Pasting "25.00" is handled once as it came and once more as "25:00" after the point is replaced:
// two prompts. Typing "1.2.3" turns each point into a colon while the text has two or four
// characters, too short to be examined, so only the fifth character brings a prompt. Pasting
// "123456" is cut to "12345" by the field's limit before the one prompt.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldChange,
    ::testing::Combine(
        ::testing::Values(
            ChangeCase{"Typed_12point30", Entry::Typed, "12.30", "12:30", 0},
            ChangeCase{"Pasted_12point30", Entry::Pasted, "12.30", "12:30", 0},
            ChangeCase{"Typed_2359", Entry::Typed, "23:59", "23:59", 0},
            // A bad five-character time: once per run of the handler, k points give k + 1.
            ChangeCase{"Typed_25colon00", Entry::Typed, "25:00", "25:00", 1},
            ChangeCase{"Typed_12colon75", Entry::Typed, "12:75", "12:75", 1},
            ChangeCase{"Pasted_25colon00", Entry::Pasted, "25:00", "25:00", 1},
            ChangeCase{"Pasted_25point00", Entry::Pasted, "25.00", "25:00", 2},
            ChangeCase{"Pasted_point1230", Entry::Pasted, ".1230", ":1230", 2},
            ChangeCase{"Pasted_1point2point3", Entry::Pasted, "1.2.3", "1:2:3", 3},
            ChangeCase{"Typed_1point2point3", Entry::Typed, "1.2.3", "1:2:3", 1},
            ChangeCase{"Typed_FiveDigits", Entry::Typed, "12345", "12345", 1},
            ChangeCase{"Pasted_SixDigits", Entry::Pasted, "123456", "12345", 1},
            ChangeCase{"Typed_Blank", Entry::Typed, "12 30", "12 30", 1},
            ChangeCase{"Typed_ThreeDigitMinute", Entry::Typed, "1:005", "1:005", 1},
            // Shorter texts are not examined.
            ChangeCase{"Typed_9colon05", Entry::Typed, "9:05", "9:05", 0},
            ChangeCase{"Typed_9point5", Entry::Typed, "9.5", "9:5", 0},
            ChangeCase{"Typed_99colon9", Entry::Typed, "99:9", "99:9", 0},
            ChangeCase{"Pasted_Empty", Entry::Pasted, "", "", 0},
            ChangeCase{"Pasted_Point", Entry::Pasted, ".", ":", 0}),
        ::testing::Values(Pair::Time, Pair::Shut)),
    [](const auto& param) {
        // Joins case and pair, as in Typed_2359Shut, which keeps the names unique across the 19 x
        // 2 combinations.
        return std::get<0>(param.param).name + pairName(std::get<1>(param.param));
    });

// For behaviour with one expectation for either pair, so the pair itself is the only parameter.
class FieldChangeEach : public TimePair, public ::testing::WithParamInterface<Pair> {};

TEST_P(FieldChangeEach, TypedPointBecomesColonAtOnceWithTheCaretAfterIt) {
    const Pair p = GetParam();
    click(p);
    QTest::keyClicks(&field(p), QStringLiteral("12."));
    EXPECT_EQ(field(p).text(), QStringLiteral("12:"));
    // The caret must end up behind the new colon, or the minutes typed next would land in the
    // wrong place.
    EXPECT_EQ(field(p).cursorPosition(), 3);
    EXPECT_FALSE(field(p).hasSelectedText());
    EXPECT_TRUE(pairs.boxes.isEmpty());
}

TEST_P(FieldChangeEach, TextSetByTheProgramIsHandledToo) {
    const Pair p = GetParam();
    const std::string twinBefore = twinState(p);
    field(p).setText(QStringLiteral("25.00"));  // also while the box is unchecked
    EXPECT_EQ(field(p).text(), QStringLiteral("25:00"));
    // Two runs, two prompts: one for the text as set and one for the text with its colon, just as
    // with a paste.
    EXPECT_EQ(pairs.boxes, QStringList(2, kBadTime));
    EXPECT_FALSE(field(p).isEnabled());
    EXPECT_EQ(twinState(p), twinBefore);
}

// ---- Click of a check box ---------------------------------------------------------------------

TEST_P(FieldChangeEach, CheckingEnablesFocusesAndSelectsAllFive) {
    const Pair p = GetParam();
    const std::string twinBefore = twinState(p);
    click(p);
    EXPECT_TRUE(box(p).isChecked());
    EXPECT_TRUE(field(p).isEnabled());
    // Asks the application instead of the field, so focus held by any other widget would fail
    // here.
    EXPECT_EQ(QApplication::focusWidget(), &field(p));
    EXPECT_EQ(field(p).selectionStart(), 0);
    EXPECT_EQ(field(p).selectedText(), QStringLiteral("00:00"));
    EXPECT_EQ(field(p).text(), QStringLiteral("00:00"));
    // Enabling, focusing and selecting leave the text alone, so the field rule has nothing to
    // report.
    EXPECT_TRUE(pairs.boxes.isEmpty());
    EXPECT_EQ(twinState(p), twinBefore);
}

TEST_P(FieldChangeEach, UncheckingDisablesAndKeepsTheTextForNextTime) {
    const Pair p = GetParam();
    click(p);
    // Four characters at most, so no prompt appears at any key.
    QTest::keyClicks(&field(p), QStringLiteral("9:05"));
    const std::string twinBefore = twinState(p);

    click(p);
    EXPECT_FALSE(box(p).isChecked());
    EXPECT_FALSE(field(p).isEnabled());
    // Unchecking must not restore 00:00; the last check below expects this text again.
    EXPECT_EQ(field(p).text(), QStringLiteral("9:05"));

    click(p);  // the kept text comes back into use, all of it selected
    EXPECT_TRUE(field(p).isEnabled());
    EXPECT_EQ(field(p).text(), QStringLiteral("9:05"));
    EXPECT_EQ(field(p).selectionStart(), 0);
    EXPECT_EQ(field(p).selectedText(), QStringLiteral("9:05"));
    EXPECT_EQ(twinState(p), twinBefore);
    EXPECT_TRUE(pairs.boxes.isEmpty());
}

// Runs each of the suite's four tests once per pair, with the pair's name as suffix.
INSTANTIATE_TEST_SUITE_P(Pairs, FieldChangeEach, ::testing::Values(Pair::Time, Pair::Shut),
                         [](const auto& param) { return pairName(param.param); });

// ---- The window's own handlers ---------------------------------------------------------------

TEST(WindowTimeFields, EachHandlerServesItsOwnPairThroughTheWindowsMessageBox) {
    doubles::FormHarness harness;
    frmMain& form = harness.create();
    form.show();
    form.activateWindow();
    // The focus checks below need the active window, as in TwoPairs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::mouseClick(form.chkShut, Qt::LeftButton);
    EXPECT_TRUE(form.txtShut->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form.txtShut);
    EXPECT_EQ(form.txtShut->selectedText(), QStringLiteral("00:00"));
    EXPECT_FALSE(form.txtTime->isEnabled());

    // The point becomes a colon at the third character, so the text is first examined at the fifth
    // key, already as "25:00".
    QTest::keyClicks(form.txtShut, QStringLiteral("25.00"));
    EXPECT_EQ(form.txtShut->text(), QStringLiteral("25:00"));
    EXPECT_EQ(harness.messages, QStringList(1, kBadTime));  // typed: the last key's run only

    QTest::mouseClick(form.chkTime, Qt::LeftButton);
    EXPECT_TRUE(form.txtTime->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form.txtTime);
    form.txtTime->selectAll();
    // insert replaces the selection in one change, like a paste: "1.2.3" has two points and gives
    // three runs, which with the earlier prompt makes four.
    form.txtTime->insert(QStringLiteral("1.2.3"));
    EXPECT_EQ(form.txtTime->text(), QStringLiteral("1:2:3"));
    EXPECT_EQ(harness.messages, QStringList(4, kBadTime));  // two points: three more
    EXPECT_EQ(form.txtShut->text(), QStringLiteral("25:00"));

    // Both boxes are checked at this point, so unchecking one shows that the other field stays
    // enabled and that even a malformed time is kept.
    QTest::mouseClick(form.chkShut, Qt::LeftButton);
    EXPECT_FALSE(form.txtShut->isEnabled());
    EXPECT_TRUE(form.txtTime->isEnabled());
    EXPECT_EQ(form.txtShut->text(), QStringLiteral("25:00"));
}

}  // namespace
