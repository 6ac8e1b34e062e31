// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <memory>
#include <string>

#include "guard/watch.h"
#include "history/journal_history.h"
#include "platform/cursor.h"
#include "platform/forms_runtime.h"
#include "platform/remote_access_description.h"
#include "platform/shellapi.h"
#include "window/guard_link.h"
#include "window/label_control.h"
#include "window/line_control.h"
#include "window/timer_control.h"

namespace history {
class HistoryWindow;
}

// The program's one window. Controls and events keep the names the program has always used; the
// bodies of the handlers live with the concern that owns them:
//   shell/     layout, start-up, tabs, minimise and exit, notification icon, dragging, links,
//              and the check boxes and time fields, which apply the rules of schedule/
// The guard itself (the snapshot, the connection queries, the tick) is given to it: a
// guard::Watch of the program's own, or the machine's guard service (see shell::GuardLink). The
// window forwards the tick and the schedules to it and shows what it reports.
class frmMain : public QWidget {
    Q_OBJECT
  public:
    // Which Remote Access backend guards, as the information panel names it; no name when not
    // known.
    using Backend = platform::RemoteAccessDescription;

    struct Services {
        // The guard the window shows.
        shell::GuardLink& guard;
        platform::Shell& shell;
        platform::Cursor& cursor;
        platform::FormsRuntime runtime;
        Backend backend = {};
        // The record that "Cronologia" lists.
        history::JournalHistory history = history::JournalHistory::system();
        // The window system as Qt names it; on Wayland the compositor moves the window.
        QString platformName = QGuiApplication::platformName();
    };

    explicit frmMain(Services services);
    ~frmMain() override;

    // Form events.
    void Form_Load();
    void Form_Resize();
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload(int& Cancel);

    // Control events.
    void cmdMain_Click();
    void cmdInfo_Click();
    void cmdMinw_Click();
    void cmdExit_Click();
    void cmdMove_MouseDown(int Button, int Shift, float X, float Y);
    void cmdMove_MouseUp(int Button, int Shift, float X, float Y);
    void tmrMove_Timer();
    void tmrConn_Timer();
    void chkTime_Click();
    void chkShut_Click();
    void txtTime_Change();
    void txtShut_Change();
    void lblUrls_Click();
    void lblMail_Click();

    // "Cronologia" on the notification icon: the window of the last events, read afresh.
    void showHistory();

    // The window as the shell layer knows it: a 32-bit handle and the handle of its icon picture.
    platform::Hwnd hWnd() const;
    platform::Hicon iconHandle() const;
    QString Caption() const { return windowTitle(); }

    const Services& services() const { return services_; }

    // Controls of the window's own surface, back to front as created.
    shell::LabelControl* Image4;
    shell::LabelControl* Image3;
    shell::LabelControl* cmdMove;
    shell::LabelControl* cmdExit;
    shell::LabelControl* cmdMinw;
    shell::LabelControl* imgName;
    QLabel* lblName;
    shell::LineControl* linSinx;
    shell::LineControl* linDext;
    shell::LineControl* linBttm;
    shell::LabelControl* cmdMain;
    shell::LabelControl* cmdInfo;
    QLabel* Picture1;
    QWidget* pnlInfo;
    QWidget* pnlMain;

    // Main panel.
    QLabel* Label1;
    QListWidget* lstConn;
    QCheckBox* chkTime;
    QLineEdit* txtTime;
    QCheckBox* chkShut;
    QLineEdit* txtShut;
    QLabel* lblConn;

    // Information panel.
    QLabel* lblInfo;
    shell::LabelControl* lblMail;
    shell::LabelControl* lblUrls;
    QLabel* Label8;
    QLabel* imgLogo;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblGuard;  // the backend that guards
    QLabel* lblList;   // the file of authorized connections

    shell::TimerControl* tmrConn;
    shell::TimerControl* tmrMove;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildTitleBar();
    void buildMainPanel();
    void buildInfoPanel();
    void setFocusOrder();
    void describeSurfaces();
    void showPanel(QWidget* panel);
    void connectEvents();
    void connectGuard();
    void showStatus(const guard::Status& status);
    void showHangUp(const guard::HangUpReport& report);
    void showEntries(const QStringList& names, const QMap<QString, QString>& dials);
    void showSchedules(const guard::Watch::Schedule& disconnect,
                       const guard::Watch::Schedule& shutdown);
    void showGuardLost(bool lost);
    void showPhonebookEmpty();
    void showDescription(const QString& backend, const QString& listFile);
    void showBackend();
    void showAuthorizedFile(const QString& path);
    QString nothingToGuard() const;

    Services services_;
    shell::GuardLink& guard_;
    QString lastHangUp_;
    bool showingSchedules_ = false;
    std::unique_ptr<history::HistoryWindow> history_;
    // pppd is the backend and has no connection at all: there is nothing to guard.
    bool nothingFound_ = false;
};
