// SPDX-License-Identifier: MIT
#include "history/history_window.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace history {
namespace {

enum Column { kTime, kEvent, kNames, kReason, kColumns };

QTreeWidgetItem* itemOf(const HistoryEntry& entry) {
    auto* item = new QTreeWidgetItem(QStringList{
        entry.timeText(), entry.event, entry.names.join(QStringLiteral(", ")), entry.reason});
    if (!entry.message.isEmpty()) {
        const QString hover = Qt::convertFromPlainText(entry.message);
        for (int column = 0; column < kColumns; ++column) item->setToolTip(column, hover);
    }
    return item;
}

QString summaryOf(const JournalHistory::Result& read) {
    if (read.outcome != JournalHistory::Outcome::Read) return read.problem;
    if (read.entries.empty())
        return QCoreApplication::translate("history", "Nessun evento di Dialsentry nel registro.");
    if (read.entries.size() == 1)
        return QCoreApplication::translate("history", "L'unico evento nel registro.");
    return QCoreApplication::translate("history",
                                       "Gli ultimi %1 eventi del registro, dal più recente.")
        .arg(read.entries.size());
}

}  // namespace

HistoryWindow::HistoryWindow(JournalHistory journal, QWidget* parent)
    : QDialog(parent), journal_(std::move(journal)) {
    setWindowTitle(QCoreApplication::translate("history", "Cronologia - Dialsentry"));
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);

    events_ = new QTreeWidget(this);
    events_->setColumnCount(kColumns);
    events_->setHeaderLabels({QCoreApplication::translate("history", "Data e ora"),
                              QCoreApplication::translate("history", "Evento"),
                              QCoreApplication::translate("history", "Connessioni"),
                              QCoreApplication::translate("history", "Motivo")});
    events_->setRootIsDecorated(false);
    events_->setUniformRowHeights(true);
    events_->setAllColumnsShowFocus(true);
    events_->setAccessibleName(QCoreApplication::translate("history", "Eventi"));
    summary_->setBuddy(events_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* refresh = buttons->addButton(QCoreApplication::translate("history", "Aggiorna"),
                                              QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QCoreApplication::translate("history", "Chiudi"),
                                            QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    refresh->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, &HistoryWindow::reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(events_);
    layout->addWidget(buttons);
    resize(720, 400);
}

void HistoryWindow::reload() {
    const JournalHistory::Result read = journal_.last(kEvents);
    summary_->setText(summaryOf(read));
    events_->clear();
    QList<QTreeWidgetItem*> items;
    for (auto entry = read.entries.rbegin(); entry != read.entries.rend(); ++entry) {
        items << itemOf(*entry);
    }
    events_->addTopLevelItems(items);
    for (int column : {kTime, kEvent}) events_->resizeColumnToContents(column);
}

}  // namespace history
