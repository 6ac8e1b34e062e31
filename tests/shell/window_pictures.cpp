// SPDX-License-Identifier: MIT
// Photographs the window on doubles in the states a user sees, one picture below the other, and
// says which palette and style the desktop gave the application. The designed-look test runs it
// under different desktop themes and compares the pictures.
//
// Usage: window_pictures OUTPUT_PNG (its folder also takes the window's list, in app/)
// Prints: "window=#rrggbb text=#rrggbb style=NAME", the application's, not the window's.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QTextStream>

#include "doubles/backend_descriptions.h"
#include "doubles/form_harness.h"

namespace {

// Loaded with two entries, the second selected; then both schedules switched on with their
// times typed; then the information panel.
QList<QImage> photographStates(frmMain& form) {
    QList<QImage> pictures;
    form.lstConn->setCurrentRow(1);
    pictures << form.grab().toImage();

    QTest::mouseClick(form.chkTime, Qt::LeftButton);
    QTest::mouseClick(form.chkShut, Qt::LeftButton);
    for (const auto& [field, time] : {std::pair{form.txtTime, QStringLiteral("12:30")},
                                      std::pair{form.txtShut, QStringLiteral("23:59")}}) {
        field->selectAll();
        QTest::keyClicks(field, time);
    }
    form.lstConn->setFocus();  // no blinking text cursor in the picture
    pictures << form.grab().toImage();

    form.cmdInfo_Click();
    pictures << form.grab().toImage();
    return pictures;
}

QImage stacked(const QList<QImage>& pictures) {
    const QSize each = pictures.first().size();
    QImage sheet(each.width(), each.height() * static_cast<int>(pictures.size()),
                 QImage::Format_RGB32);
    QPainter painter(&sheet);
    int top = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(0, top, picture);
        top += each.height();
    }
    return sheet;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: window_pictures OUTPUT_PNG\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    doubles::FormHarness harness;
    harness.ras.entries = {"Casa", "Ufficio"};
    harness.backend = doubles::pppdDescription();
    // The information panel shows where the list is kept: beside the picture, so that every
    // picture taken for one comparison shows the same place.
    harness.appPath = QFileInfo(output).absolutePath() + QStringLiteral("/app");
    if (!QDir().mkpath(harness.appPath)) return 1;
    frmMain& form = harness.load();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    if (!stacked(photographStates(form)).save(output)) return 1;
    QTextStream(stdout) << "window=" << QApplication::palette().color(QPalette::Window).name()
                        << " text=" << QApplication::palette().color(QPalette::WindowText).name()
                        << " style=" << QApplication::style()->name() << '\n';
    return 0;
}
