// SPDX-License-Identifier: MIT
// "Cronologia": the window of the last events, on its own and as the tray menu opens it.

#include "history/history_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include "doubles/form_harness.h"
#include "history/record_journal.h"
#include "platform/window_handles.h"

namespace {

using history::HistoryWindow;
using history::JournalHistory;
using testsupport::kSecond;
using testsupport::kSomeTime;
using testsupport::programEvent;

// Drives the history window over journal files made in a temporary folder, first by itself and
// then through the handle that the tray menu uses. A test adds records, writes them, builds a
// window on a reader of that file and calls reload() before it looks at rows, hover texts and
// summary. Records pile up in the journal member, and each write() puts all of them at the same
// path, so a later write stands for a journal that has grown. A test that never calls write() has
// no file to read.
class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::readTimesInUtc(); }

    QString path() const { return folder.filePath(QStringLiteral("test.journal")); }
    void write() {
        QString error;
        ASSERT_TRUE(journal.write(path(), &error)) << error.toStdString();
    }
    // Counts from second 0 on each call, so a second call repeats the times and names of the
    // first. The totals in the tests rely on such twins being kept.
    void addEvents(int count) {
        for (int second = 0; second < count; ++second) {
            journal.add(kSomeTime + second * kSecond,
                        programEvent({{"MESSAGE", "Evento " + QByteArray::number(second)},
                                      {"DIALSENTRY_EVENT", "hang-up-failed"},
                                      {"DIALSENTRY_CONNECTION", "C" + QByteArray::number(second)},
                                      {"DIALSENTRY_REASON", "accesso negato"}}));
        }
    }
    // Takes the heading too, since a tree's header is an item like its rows.
    static QStringList row(const QTreeWidgetItem* item) {
        QStringList texts;
        for (int column = 0; column < item->columnCount(); ++column) texts << item->text(column);
        return texts;
    }

    QTemporaryDir folder;
    testsupport::JournalFile journal;
};

TEST_F(HistoryWindowTest, ListsTheLastHundredEventsNewestFirst) {
    // Events C0 to C104; the last hundred are C5 to C104. With the newest on top, row 0 is C104,
    // 104 seconds after 22:13:20, which is 22:15:04, and row 99 is C5.
    addEvents(105);
    write();
    HistoryWindow window(JournalHistory::files({path()}));

    window.reload();

    QTreeWidget* events = window.events();
    ASSERT_EQ(events->topLevelItemCount(), 100);
    EXPECT_EQ(events->columnCount(), 4);
    EXPECT_EQ(row(events->headerItem()),
              (QStringList{QStringLiteral("Data e ora"), QStringLiteral("Evento"),
                           QStringLiteral("Connessioni"), QStringLiteral("Motivo")}));
    EXPECT_EQ(row(events->topLevelItem(0)),
              (QStringList{QStringLiteral("2023-11-14 22:15:04"),
                           QStringLiteral("Interruzione non riuscita"), QStringLiteral("C104"),
                           QStringLiteral("accesso negato")}));
    EXPECT_EQ(events->topLevelItem(99)->text(2), QStringLiteral("C5"));
    // The hover text is rich text; passing it through a document gives the words a user reads,
    // whatever markup surrounds them.
    QTextDocument hover;
    hover.setHtml(events->topLevelItem(0)->toolTip(1));
    EXPECT_EQ(hover.toPlainText(), QStringLiteral("Evento 104"));
    EXPECT_EQ(window.summary()->text(),
              QStringLiteral("Gli ultimi 100 eventi del registro, dal più recente."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Cronologia - Dialsentry"));
}

TEST_F(HistoryWindowTest, SaysPlainlyThatThereIsNoJournal) {
    HistoryWindow window(JournalHistory::files({path()}));

    window.reload();

    EXPECT_EQ(window.events()->topLevelItemCount(), 0);
    EXPECT_EQ(window.summary()->text(),
              QStringLiteral("Impossibile leggere il registro degli eventi: file inesistente"));
}

TEST_F(HistoryWindowTest, SaysWhenTheRecordHasNoEvent) {
    journal.add(kSomeTime, {{"SYSLOG_IDENTIFIER", "sshd"}, {"_UID", "0"}});
    write();
    HistoryWindow window(JournalHistory::files({path()}));

    window.reload();

    EXPECT_EQ(window.summary()->text(),
              QStringLiteral("Nessun evento di Dialsentry nel registro."));
}

// A name that is markup shows as its text: the list never reads it as rich text.
TEST_F(HistoryWindowTest, NamesAreShownAsText) {
    journal.add(kSomeTime, programEvent({{"MESSAGE", "<b>x</b>"},
                                         {"DIALSENTRY_EVENT", "hang-up"},
                                         {"DIALSENTRY_CONNECTION", "<img src=x>\nAvvio"}}));
    write();
    HistoryWindow window(JournalHistory::files({path()}));

    window.reload();

    ASSERT_EQ(window.events()->topLevelItemCount(), 1);
    EXPECT_EQ(window.events()->topLevelItem(0)->text(2), QStringLiteral("<img src=x>\\u000aAvvio"));
    QTextDocument hover;
    hover.setHtml(window.events()->topLevelItem(0)->toolTip(0));
    // Had the message gone into the hover text unescaped, its tags would be taken as markup and
    // only "x" would be left.
    EXPECT_EQ(hover.toPlainText(), QStringLiteral("<b>x</b>"));
}

TEST_F(HistoryWindowTest, RefreshReadsTheJournalAgain) {
    addEvents(1);
    write();
    HistoryWindow window(JournalHistory::files({path()}));
    window.reload();
    ASSERT_EQ(window.events()->topLevelItemCount(), 1);
    // The file now holds 1 + 3 = 4 events. Rows must be replaced and not appended, or the list
    // would show 5.
    addEvents(3);
    write();

    QPushButton* refresh = nullptr;
    // The button is found by its label, so a new wording has to be changed here too.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Aggiorna")) refresh = button;
    }
    ASSERT_NE(refresh, nullptr);
    refresh->click();

    EXPECT_EQ(window.events()->topLevelItemCount(), 4);
}

TEST_F(HistoryWindowTest, EscapeClosesIt) {
    HistoryWindow window(JournalHistory::files({path()}));
    window.show();
    // Waits until the window is really on screen; otherwise the last check could pass on a window
    // that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_Escape);

    EXPECT_FALSE(window.isVisible());
}

// "Cronologia" on the icon's menu reaches the window through its shell handle: one history
// window, shown and read afresh each time, while the main window may stay hidden.
TEST_F(HistoryWindowTest, TheTrayMenuOpensOneWindowReadAfresh) {
    addEvents(2);
    write();
    doubles::FormHarness harness;
    harness.history = JournalHistory::files({path()});
    frmMain& form = harness.load();
    const auto shellWindow = platform::WindowHandles::instance().window(form.hWnd());
    // Both the handle and the function it carries may be empty, and calling an empty function
    // would throw.
    ASSERT_TRUE(shellWindow && shellWindow->showHistory);

    shellWindow->showHistory();
    addEvents(3);
    write();
    // The second call comes after three more events: five rows at the end show that it read the
    // file again, and a single window shows that it made no other.
    shellWindow->showHistory();

    QList<HistoryWindow*> windows;
    // Hidden windows are listed as well, so a second one would be found even if it were not shown.
    // Windows of the earlier tests were locals and are gone by now.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<HistoryWindow*>(window)) windows << found;
    }
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(windows[0]->events()->topLevelItemCount(), 5);
}

}  // namespace
