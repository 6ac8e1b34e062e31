#include <QScopedValueRollback>

#include "guard/authorized_file_reader.h"
#include "schedule/generale_shutdown.h"
#include "schedule/time_text.h"
#include "shell/frm_main.h"

void frmMain::tmrConn_Timer() {
    // The tick lets events run while it reads the file; a tick that comes due meanwhile is
    // dropped rather than run inside this one.
    if (tickRunning_) return;
    const QScopedValueRollback<bool> running(tickRunning_, true);

    const std::string first = EnumConn();
    const std::string shown = EnumConn();
    lblConn->setText(first.empty()
                         ? QStringLiteral("Nessuna connessione attiva")
                         : QStringLiteral("Connessione attiva: ") + QString::fromStdString(shown));

    if (!EnumConn().empty() && !activeConnectionAuthorized()) {
        ExitConn();
        lblConn->setText(QStringLiteral("CONNESSIONE INTERROTTA!"));
    }

    if (chkTime->isChecked() && isScheduledMinute(txtTime->text())) ExitConn();
    if (!chkShut->isChecked()) return;
    if (isScheduledMinute(txtShut->text())) Generale::ShutComp(services_.power, true);
}

// Every line is read and compared with the active connection as it stands at that line. A file
// that cannot be opened authorizes nothing, like an empty one: the guard fails closed.
bool frmMain::activeConnectionAuthorized() {
    guard::AuthorizedFileReader file;
    if (!file.open(authorizedFilePath_)) return false;
    bool matched = false;
    while (!file.atEnd()) {
        services_.runtime.doEvents();
        const std::optional<std::string> line = file.readLine();
        const std::string active = EnumConn();
        if (line == active) matched = true;
    }
    return matched;
}

bool frmMain::isScheduledMinute(const QString& fieldText) const {
    return schedule::readTimeText(fieldText) == schedule::timeText(services_.runtime.now().time());
}
