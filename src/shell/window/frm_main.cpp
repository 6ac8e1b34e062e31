// SPDX-License-Identifier: MIT
#include "window/frm_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QPixmap>
#include <QScopedValueRollback>

#include "guard/name_text.h"
#include "guard/status.h"
#include "history/history_window.h"
#include "text/printable_text.h"
#include "window/control_font.h"
#include "window/designed_look.h"
#include "window/hand_cursor.h"
#include "window/hover_text.h"
#include "window/pictures.h"
#include "window/surface_accessible.h"
#include "window/twips.h"

namespace {

const QColor kWindowGrey(180, 180, 180);

// A button (the check boxes) fills its background with the button colour unless told to use the
// window's, which is the colour the control is given.
void setBackColor(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, color);
    control->setPalette(palette);
    control->setBackgroundRole(QPalette::Window);
    control->setAutoFillBackground(true);
}

void setForeColor(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
}

shell::LabelControl* image(QWidget* parent, const char* picture) {
    auto* control = new shell::LabelControl(parent);
    control->setPixmap(QPixmap(QString::fromLatin1(picture)));
    return control;
}

shell::LabelControl* tabLabel(QWidget* parent, const QString& caption) {
    auto* control = new shell::LabelControl(parent);
    control->setText(caption);
    control->setAccessibleName(caption);
    control->actAs(QAccessible::PageTab);
    control->setAlignment(shell::kAlignCentredTop);
    control->setFont(shell::controlFont(QStringLiteral("Impact"), 8.25));
    control->setCursor(shell::handCursor());
    return control;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption) {
    auto* control = new QCheckBox(caption, parent);
    control->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    return control;
}

QLineEdit* timeField(QWidget* parent, const QString& accessibleName) {
    auto* control = new QLineEdit(QStringLiteral("00:00"), parent);
    control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(
        QCoreApplication::translate("frmMain", "Ora nella forma HH:MM"));
    control->setMaxLength(5);
    control->setEnabled(false);
    control->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    return control;
}

}  // namespace

frmMain::frmMain(Services services)
    : QWidget(nullptr), services_(std::move(services)), guard_(services_.guard) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    shell::SurfaceAccessible::showAs(this, QAccessible::Window);
    setWindowTitle(QStringLiteral(" Quorvel - Dialsentry"));
    // The caption's leading space is only a margin in the title bar.
    setAccessibleName(windowTitle().trimmed());
    setWindowIcon(QIcon(QString::fromLatin1(shell::pictures::kProgramIcon)));
    setFixedSize(shell::toPixels(8520), shell::toPixels(4365));
    setProperty(shell::kTwipsProperty, QRect(0, 0, 8520, 4365));

    buildTitleBar();
    // The picture boxes are windows of their own above everything drawn on the surface.
    Picture1 = new QLabel(this);
    shell::placeTwips(Picture1, 120, 360, 1815, 3855);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setLineWidth(1);
    Picture1->setAlignment(shell::kAlignLeftTop);
    Picture1->setPixmap(QPixmap(QString::fromLatin1(shell::pictures::kSidePicture)));
    pnlInfo = new QWidget(this);
    shell::SurfaceAccessible::showAs(pnlInfo, QAccessible::Pane);
    shell::placeTwips(pnlInfo, 2040, 720, 4935, 3495);
    pnlMain = new QWidget(this);
    shell::SurfaceAccessible::showAs(pnlMain, QAccessible::Pane);
    shell::placeTwips(pnlMain, 2040, 720, 4935, 3495);
    buildMainPanel();
    buildInfoPanel();
    setFocusOrder();
    describeSurfaces();

    tmrConn = new shell::TimerControl(this);
    tmrMove = new shell::TimerControl(this);
    connectEvents();
    connectGuard();
    shell::applyDesignedLook(*this);
}

frmMain::~frmMain() = default;

// The surface's pictures, labels and lines, created back to front so that each lies above
// the ones created before it.
void frmMain::buildTitleBar() {
    Image4 = image(this, shell::pictures::kTab);
    shell::placeTwips(Image4, 5280, 360, 1590, 300);
    Image3 = image(this, shell::pictures::kTab);
    shell::placeTwips(Image3, 3480, 360, 1590, 300);
    cmdMove = image(this, shell::pictures::kTitleBar);
    cmdMove->setScaledContents(true);
    shell::placeTwips(cmdMove, 0, 0, 7000, 300);
    cmdExit = image(this, shell::pictures::kExit);
    shell::placeTwips(cmdExit, 6675, 30, 255, 225);
    cmdExit->setCursor(shell::handCursor());
    cmdExit->setAccessibleName(QCoreApplication::translate("frmMain", "Esci"));
    cmdExit->actAs(QAccessible::Button);
    cmdMinw = image(this, shell::pictures::kMinimise);
    shell::placeTwips(cmdMinw, 6420, 30, 255, 225);
    cmdMinw->setCursor(shell::handCursor());
    cmdMinw->setAccessibleName(QCoreApplication::translate("frmMain", "Riduci a icona"));
    cmdMinw->actAs(QAccessible::Button);
    imgName = image(this, shell::pictures::kTitlePlate);
    shell::placeTwips(imgName, 1680, 0, 3600, 300);

    lblName = new QLabel(QStringLiteral("Quorvel - Dialsentry"), this);
    shell::placeTwips(lblName, 1800, 30, 3375, 255);
    lblName->setAlignment(shell::kAlignCentredTop);
    lblName->setFont(shell::controlFont(QStringLiteral("Arial"), 9, true));
    setForeColor(lblName, QColor(255, 198, 62));

    linSinx = new shell::LineControl(this, QColor(255, 255, 255));
    linDext = new shell::LineControl(this, QColor(128, 128, 128));
    linBttm = new shell::LineControl(this, QColor(128, 128, 128));

    cmdMain = tabLabel(this, QCoreApplication::translate("frmMain", "Principale"));
    shell::placeTwips(cmdMain, 3480, 390, 1575, 255);
    cmdInfo = tabLabel(this, QCoreApplication::translate("frmMain", "Informazioni"));
    shell::placeTwips(cmdInfo, 5280, 390, 1575, 255);
}

void frmMain::buildMainPanel() {
    Label1 = new QLabel(QCoreApplication::translate("frmMain", "Connessioni autorizzate"), pnlMain);
    shell::placeTwips(Label1, 0, 0, 3615, 375);
    Label1->setAlignment(shell::kAlignLeftTop);
    Label1->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    setForeColor(Label1, QColor(0, 0, 192));

    lstConn = new QListWidget(pnlMain);
    shell::placeTwips(lstConn, 0, 360, 4815, 1980);
    lstConn->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 9.75));
    lstConn->setAccessibleName(Label1->text());

    chkTime =
        checkBox(pnlMain, QCoreApplication::translate("frmMain", "chiusura connessione alle ore"));
    shell::placeTwips(chkTime, 0, 2505, 2895, 255);
    txtTime = timeField(pnlMain,
                        QCoreApplication::translate("frmMain", "Ora della chiusura connessione"));
    shell::placeTwips(txtTime, 2880, 2490, 615, 285);
    chkShut =
        checkBox(pnlMain, QCoreApplication::translate("frmMain", "spegnimento computer alle"));
    shell::placeTwips(chkShut, 0, 2820, 2895, 255);
    txtShut = timeField(pnlMain,
                        QCoreApplication::translate("frmMain", "Ora dello spegnimento computer"));
    shell::placeTwips(txtShut, 2880, 2800, 615, 285);

    lblConn = new QLabel(guard::statusCaption(guard::Status{}), pnlMain);
    lblConn->setTextFormat(Qt::PlainText);  // it shows connection names, never markup
    shell::placeTwips(lblConn, 0, 3240, 4845, 255);
    lblConn->setAlignment(shell::kAlignLeftTop);
    lblConn->setFont(shell::controlFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    setForeColor(lblConn, QColor(192, 0, 0));
}

// A screen reader finds the window as a frame, each panel as a pane named for its tab, and
// neither the pictures that only decorate nor the lines; the buttons and the title are named.
void frmMain::describeSurfaces() {
    pnlMain->setAccessibleName(cmdMain->text());
    pnlInfo->setAccessibleName(cmdInfo->text());
    for (QWidget* decoration : std::initializer_list<QWidget*>{
             Image4, Image3, cmdMove, imgName, linSinx, linDext, linBttm, Picture1, imgLogo}) {
        shell::SurfaceAccessible::leaveOut(decoration);
    }
}

// The main panel's own order first, then the information panel's links; only the panel in
// front takes part. Then the window's buttons, and the tabs last, so that Tab leads from a tab
// into the panel it has just brought to the front. The order is a ring, and where the window
// itself sits in it does not follow these calls: the window opens with the focus on the main
// panel's first control because it is given there.
void frmMain::setFocusOrder() {
    QWidget* const order[] = {chkTime, lstConn, txtTime, txtShut, chkShut, lblUrls,
                              lblMail, cmdMinw, cmdExit, cmdMain, cmdInfo};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    chkTime->setFocus();
}

void frmMain::connectEvents() {
    connect(cmdMain, &shell::LabelControl::Click, this, &frmMain::cmdMain_Click);
    connect(cmdInfo, &shell::LabelControl::Click, this, &frmMain::cmdInfo_Click);
    connect(cmdMinw, &shell::LabelControl::Click, this, &frmMain::cmdMinw_Click);
    connect(cmdExit, &shell::LabelControl::Click, this, &frmMain::cmdExit_Click);
    connect(cmdMove, &shell::LabelControl::MouseDown, this, &frmMain::cmdMove_MouseDown);
    connect(cmdMove, &shell::LabelControl::MouseUp, this, &frmMain::cmdMove_MouseUp);
    connect(tmrMove, &shell::TimerControl::Timer, this, &frmMain::tmrMove_Timer);
    connect(tmrConn, &shell::TimerControl::Timer, this, &frmMain::tmrConn_Timer);
    connect(chkTime, &QCheckBox::clicked, this, &frmMain::chkTime_Click);
    connect(chkShut, &QCheckBox::clicked, this, &frmMain::chkShut_Click);
    connect(txtTime, &QLineEdit::textChanged, this, &frmMain::txtTime_Change);
    connect(txtShut, &QLineEdit::textChanged, this, &frmMain::txtShut_Change);
    connect(lblUrls, &shell::LabelControl::Click, this, &frmMain::lblUrls_Click);
    connect(lblMail, &shell::LabelControl::Click, this, &frmMain::lblMail_Click);
}

// The window shows what the guard reports and hands it the schedules as the user sets them.
void frmMain::connectGuard() {
    connect(&guard_, &shell::GuardLink::statusChanged, this, &frmMain::showStatus);
    connect(&guard_, &shell::GuardLink::phonebookEmpty, this, &frmMain::showPhonebookEmpty);
    connect(&guard_, &shell::GuardLink::described, this, &frmMain::showDescription);
    connect(&guard_, &shell::GuardLink::entriesListed, this, &frmMain::showEntries);
    connect(&guard_, &shell::GuardLink::notice, this,
            [this](const QString& message) { services_.runtime.notice(message); });
    connect(&guard_, &shell::GuardLink::hungUp, this, &frmMain::showHangUp);
    connect(&guard_, &shell::GuardLink::schedulesChanged, this, &frmMain::showSchedules);
    connect(&guard_, &shell::GuardLink::guardLost, this, &frmMain::showGuardLost);
    const auto forward = [this] {
        if (showingSchedules_) return;
        guard_.setSchedules({chkTime->isChecked(), txtTime->text()},
                            {chkShut->isChecked(), txtShut->text()});
    };
    connect(chkTime, &QCheckBox::toggled, this, forward);
    connect(txtTime, &QLineEdit::textChanged, this, forward);
    connect(chkShut, &QCheckBox::toggled, this, forward);
    connect(txtShut, &QLineEdit::textChanged, this, forward);
}

// Each authorized name, with what it dials in its hover text where that is known.
void frmMain::showEntries(const QStringList& names, const QMap<QString, QString>& dials) {
    lstConn->clear();
    lstConn->addItems(names);
    for (int i = 0; i < lstConn->count(); ++i) {
        QListWidgetItem* item = lstConn->item(i);
        const QString dial = dials.value(item->text());
        if (dial.isEmpty()) continue;
        item->setToolTip(Qt::convertFromPlainText(
            QCoreApplication::translate("frmMain", "Compone: %1").arg(dial)));
    }
}

// Schedules set elsewhere, or put back after a refusal: each field follows its box, as a click
// would leave it.
void frmMain::showSchedules(const guard::Watch::Schedule& disconnect,
                            const guard::Watch::Schedule& shutdown) {
    const QScopedValueRollback<bool> showing(showingSchedules_, true);
    chkTime->setChecked(disconnect.checked);
    txtTime->setEnabled(disconnect.checked);
    txtTime->setText(disconnect.time);
    chkShut->setChecked(shutdown.checked);
    txtShut->setEnabled(shutdown.checked);
    txtShut->setText(shutdown.time);
}

void frmMain::showGuardLost(bool lost) {
    if (!lost) return;  // the guard's next state is shown as it comes
    lblConn->setText(guard::serviceLostCaption());
    shell::setHoverText(lblConn, guard::serviceLostText());
}

// The status line's hover text says why the guard is blind while it is, and otherwise keeps the
// last hang-up until the next one, as the caption is rewritten a second later. With no
// connection to guard at all it says so, and why, while no connection is active. Names are
// outside text: the tooltip shows them escaped.
void frmMain::showStatus(const guard::Status& status) {
    lblConn->setText(guard::statusCaption(status));
    QStringList hover;
    if (status.kind == guard::Status::Kind::Blind) {
        hover << QCoreApplication::translate("frmMain",
                                             "Impossibile verificare le connessioni attive: %1")
                     .arg(guard::shownResultText(status.reason));
    } else {
        if (status.kind == guard::Status::Kind::None && nothingFound_) hover << nothingToGuard();
        if (!lastHangUp_.isEmpty()) hover << lastHangUp_;
    }
    shell::setHoverText(lblConn, hover.join(u'\n'));
}

void frmMain::showPhonebookEmpty() {
    lblConn->setText(
        QCoreApplication::translate("frmMain", "Non sono presenti connessioni di Accesso Remoto."));
    nothingFound_ = !services_.backend.nothingToGuard.isEmpty();
    if (nothingFound_) shell::setHoverText(lblConn, nothingToGuard());
    showBackend();
}

QString frmMain::nothingToGuard() const {
    return QCoreApplication::translate("frmMain", "Nulla da controllare: %1.")
        .arg(shell::printableText(services_.backend.nothingToGuard));
}

void frmMain::showHangUp(const guard::HangUpReport& report) {
    const std::vector<std::string>& names =
        report.cause == guard::HangUpCause::Unauthorized ? report.unauthorized : report.found;
    const QStringList shown = guard::nameTexts(names);
    lastHangUp_ =
        (report.interrupted()
             ? QCoreApplication::translate("frmMain", "Ultima interruzione: %1 alle %2")
             : QCoreApplication::translate("frmMain", "Interruzione non riuscita: %1 alle %2"))
            .arg(shown.join(QStringLiteral(", ")), report.at.toString(QStringLiteral("hh:mm")));
    shell::setHoverText(lblConn, lastHangUp_);
}

void frmMain::tmrConn_Timer() {
    guard_.tick();
}

void frmMain::Form_Load() {
    setBackColor(this, kWindowGrey);
    setBackColor(pnlMain, kWindowGrey);
    setBackColor(pnlInfo, kWindowGrey);
    setBackColor(chkTime, kWindowGrey);
    setBackColor(chkShut, kWindowGrey);

    QRect form = shell::twipsGeometry(this);
    form.setWidth(shell::twipsGeometry(cmdMove).width());
    setProperty(shell::kTwipsProperty, form);
    setFixedSize(shell::twipsToPixels(form).size());

    const int width = form.width();
    const int height = form.height();
    linSinx->setEnds(5, 0, 5, height);
    linDext->setEnds(width - 10, 0, width - 10, height);
    linBttm->setEnds(0, height - 20, width, height - 20);

    showPanel(pnlMain);
    guard_.start();
    tmrConn->setInterval(1000);
}

void frmMain::cmdMain_Click() {
    showPanel(pnlMain);
}

void frmMain::cmdInfo_Click() {
    showPanel(pnlInfo);
}

// The panel behind is covered whole; it is hidden as well, so that neither the keyboard nor a
// screen reader finds controls that no one can see.
void frmMain::showPanel(QWidget* panel) {
    QWidget* behind = panel == pnlMain ? pnlInfo : pnlMain;
    panel->show();
    panel->raise();
    behind->hide();
    cmdMain->setSelected(panel == pnlMain);
    cmdInfo->setSelected(panel == pnlInfo);
}

void frmMain::cmdMinw_Click() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void frmMain::cmdExit_Click() {
    services_.runtime.endProgram();
}

// One window, brought to the front again when asked for again. It stands alone, so that it can
// be read while the main window hides behind its icon.
void frmMain::showHistory() {
    if (!history_) history_ = std::make_unique<history::HistoryWindow>(services_.history);
    history_->reload();
    history_->show();
    history_->raise();
    history_->activateWindow();
}

void frmMain::Form_Unload(int& /*Cancel*/) {
    services_.runtime.endProgram();
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void frmMain::closeEvent(QCloseEvent* event) {
    int cancel = 0;
    Form_QueryUnload(cancel, 0);
    Form_Unload(cancel);
    event->accept();
}
