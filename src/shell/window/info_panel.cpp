// SPDX-License-Identifier: MIT
// The information panel: title, notice, disclaimer and logo, the two links that hand the
// maker's web page and contact mail to the shell, and below them what guards: the Remote Access
// backend and the file that holds the authorized connections.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>

#include "text/printable_text.h"
#include "window/control_font.h"
#include "window/frm_main.h"
#include "window/hand_cursor.h"
#include "window/hover_text.h"
#include "window/pictures.h"
#include "window/twips.h"

namespace {

constexpr char kContactMail[] = DIALSENTRY_CONTACT_MAIL;
constexpr char kMailTarget[] = "mailto:" DIALSENTRY_CONTACT_MAIL;
constexpr char kWebPage[] = DIALSENTRY_WEB_PAGE;

// Read when the panel is built, once the user's language is known.
QString disclaimer() {
    return QCoreApplication::translate(
        "frmMain",
        "ATTENZIONE: Quorvel non si assume alcuna responsabilità per danni materiali o morali a "
        "cose o persone arrecati a se stessi o a terzi per utilizzo improprio del presente "
        "software da parte dell'utente.");
}

QFont defaultFont() {
    return shell::controlFont(QStringLiteral("MS Sans Serif"), 8.25);
}

void setTextColor(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
}

// A line too long for its label is cut in the middle, where a path has the folders that matter
// least; the hover text and the accessible name keep it whole. `why` explains the line.
void showWhole(QLabel* line, const QString& text, const QString& why = {}) {
    line->setText(line->fontMetrics().elidedText(text, Qt::ElideMiddle, line->width()));
    const QString hover = !why.isEmpty() ? why : text == line->text() ? QString() : text;
    shell::setHoverText(line, hover);
    line->setAccessibleName(text);
}

QLabel* label(QWidget* panel, const QString& text, const QFont& font) {
    auto* control = new QLabel(text, panel);
    control->setFont(font);
    control->setAlignment(shell::kAlignLeftTop);
    return control;
}

shell::LabelControl* link(QWidget* panel, const QString& text, const QString& accessibleName,
                          const char* target) {
    auto* control = new shell::LabelControl(panel);
    control->setText(text);
    control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(QString::fromUtf8(target));
    control->actAs(QAccessible::Link);
    control->setAlignment(shell::kAlignCentredTop);
    control->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 8.25, false, true));
    setTextColor(control, QColor(0, 0, 255));
    control->setCursor(shell::handCursor());
    return control;
}

}  // namespace

// Children are created back to front, so each lies above the ones created before it.
void frmMain::buildInfoPanel() {
    lblInfo = label(pnlInfo, disclaimer(), defaultFont());
    shell::placeTwips(lblInfo, 120, 1440, 4605, 1770);
    lblInfo->setWordWrap(true);
    setTextColor(lblInfo, Qt::black);

    lblMail =
        link(pnlInfo, QString::fromUtf8(kContactMail),
             QCoreApplication::translate("frmMain", "Scrivi a ") + QString::fromUtf8(kContactMail),
             kMailTarget);
    shell::placeTwips(lblMail, 2880, 2760, 1815, 255);
    lblUrls = link(pnlInfo, QStringLiteral("Quorvel"),
                   QCoreApplication::translate("frmMain", "Sito web di Quorvel"), kWebPage);
    shell::placeTwips(lblUrls, 0, 2760, 1815, 255);

    Label8 = label(pnlInfo, QCoreApplication::translate("frmMain", "Informazioni"),
                   shell::controlFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    shell::placeTwips(Label8, 0, 0, 1335, 375);
    setTextColor(Label8, QColor(0, 0, 192));

    imgLogo = new QLabel(pnlInfo);
    shell::placeTwips(imgLogo, 120, 480, 540, 540);
    imgLogo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    imgLogo->setLineWidth(1);
    imgLogo->setMargin(1);  // the icon fills the box but for a pixel of grey inside the border
    imgLogo->setAlignment(shell::kAlignLeftTop);
    imgLogo->setPixmap(QPixmap(QString::fromLatin1(shell::pictures::kProgramIcon)));

    lblTitle = label(pnlInfo, QStringLiteral("Quorvel®  Dialsentry 2.0"),
                     shell::controlFont(QStringLiteral("Impact"), 12));
    shell::placeTwips(lblTitle, 840, 480, 3885, 360);
    setTextColor(lblTitle, QColor(192, 0, 0));

    lblVersion = label(
        pnlInfo,
        QCoreApplication::translate("frmMain", "Versione 2.0 per Linux, distribuzione gratuita"),
        defaultFont());
    shell::placeTwips(lblVersion, 840, 840, 3885, 225);

    // Under the links, where the panel has room for two lines of its small type.
    lblGuard = label(pnlInfo, QString(), defaultFont());
    shell::placeTwips(lblGuard, 120, 3030, 4605, 225);
    lblGuard->setTextFormat(Qt::PlainText);
    lblList = label(pnlInfo, QString(), defaultFont());
    shell::placeTwips(lblList, 120, 3255, 4605, 225);
    lblList->setTextFormat(Qt::PlainText);
    showBackend();
}

// Which guard runs and where its list is kept: the window's own, or the machine's service.
void frmMain::showDescription(const QString& backend, const QString& listFile) {
    if (!backend.isEmpty()) services_.backend = {backend, {}, {}};
    showBackend();
    if (!listFile.isEmpty()) showAuthorizedFile(listFile);
}

void frmMain::showBackend() {
    const Backend& backend = services_.backend;
    if (guard_.isService()) {
        showWhole(
            lblGuard,
            shell::printableText(
                QCoreApplication::translate("frmMain", "Servizio di sistema: Accesso Remoto con %1")
                    .arg(backend.name)),
            QCoreApplication::translate("frmMain",
                                        "Sorveglia il servizio dialsentryd, per tutto il computer; "
                                        "questa finestra ne mostra lo stato."));
    } else if (nothingFound_) {
        showWhole(lblGuard,
                  QCoreApplication::translate("frmMain", "Accesso Remoto: nessuno trovato"),
                  nothingToGuard());
    } else if (!backend.guards.isEmpty()) {
        showWhole(lblGuard, shell::printableText(
                                QCoreApplication::translate("frmMain", "Accesso Remoto: %1, %2")
                                    .arg(backend.name, backend.guards)));
    } else if (!backend.name.isEmpty()) {
        showWhole(
            lblGuard,
            shell::printableText(
                QCoreApplication::translate("frmMain", "Accesso Remoto: %1").arg(backend.name)));
    }
}

void frmMain::showAuthorizedFile(const QString& path) {
    const QString shown = shell::printableText(QDir::toNativeSeparators(path));
    showWhole(lblList, (guard_.isService()
                            ? QCoreApplication::translate("frmMain", "Elenco del servizio: %1")
                            : QCoreApplication::translate("frmMain", "Elenco: %1"))
                           .arg(shown));
    lblList->setAccessibleName(
        QCoreApplication::translate("frmMain", "Elenco delle connessioni autorizzate: %1")
            .arg(shown));
}

void frmMain::lblUrls_Click() {
    services_.shell.ShellExecuteA(0, "open", kWebPage, nullptr, nullptr, platform::kSwShowNormal);
}

void frmMain::lblMail_Click() {
    services_.shell.ShellExecuteA(0, "open", kMailTarget, nullptr, nullptr,
                                  platform::kSwShowNormal);
}
