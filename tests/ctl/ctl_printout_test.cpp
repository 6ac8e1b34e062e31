// SPDX-License-Identifier: MIT
// What dialsentryctl prints of the service's properties: the list with what each entry dials,
// whichever way the service gives it, or without it; outside text made printable; JSON with the
// bus's own names.

#include "ctl_printout.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QVariantMap listed(const QVariant& dials) {
    QVariantMap properties{{"AuthorizedNames", QStringList{"Casa", "Ufficio"}},
                           {"ListSource", "snapshot"},
                           {"ListFile", "/var/lib/dialsentry/Dialsentry.dat"},
                           {"ListProblem", "ok"}};
    if (dials.isValid()) properties.insert("AuthorizedDials", dials);
    return properties;
}

TEST(CtlPrintout, TheListSaysWhatEachEntryDialsWhereTheServiceTellsIt) {
    const std::vector<std::pair<const char*, QVariant>> cases{
        {"a list beside the names", QStringList{"*99#", "0212345678"}},
        {"a map by name", QVariantMap{{"Casa", "*99#"}, {"Ufficio", "0212345678"}}},
    };
    for (const auto& [name, dials] : cases) {
        EXPECT_EQ(ctl::listText(listed(dials)), "Casa\tcompone *99#\nUfficio\tcompone 0212345678\n")
            << name;
        const QJsonArray entries =
            QJsonDocument::fromJson(ctl::listJson(listed(dials))).object()["entries"].toArray();
        ASSERT_EQ(entries.size(), 2) << name;
        EXPECT_EQ(entries[0].toObject()["dials"].toString(), "*99#") << name;
    }
}

TEST(CtlPrintout, WithoutAuthorizedDialsTheListIsTheNamesAlone) {
    EXPECT_EQ(ctl::listText(listed({})), "Casa\nUfficio\n");
    const QJsonArray entries =
        QJsonDocument::fromJson(ctl::listJson(listed({}))).object()["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject()["name"].toString(), "Ufficio");
    EXPECT_TRUE(entries[1].toObject()["dials"].isNull());
}

TEST(CtlPrintout, OutsideTextCannotSteerTheTerminal) {
    QVariantMap properties = listed({});
    properties["AuthorizedNames"] = QStringList{"Casa\x1b]0;x\x07", "a\nb"};
    EXPECT_EQ(ctl::listText(properties), "Casa\\u001b]0;x\\u0007\na\\u000ab\n");
}

TEST(CtlPrintout, StatusSaysStateListAndSchedulesInWords) {
    const QVariantMap properties{{"Backend", "pppd"},
                                 {"State", "active"},
                                 {"StateName", "Casa"},
                                 {"ListSource", "administrator"},
                                 {"ListFile", "/etc/dialsentry/authorized"},
                                 {"ListProblem", "unsafe"},
                                 {"ActiveConnections", QStringList{"Casa"}},
                                 {"DisconnectEnabled", true},
                                 {"DisconnectTime", "22:30"},
                                 {"ShutdownEnabled", false},
                                 {"ShutdownTime", "00:00"}};
    const QString text = ctl::statusText(properties);
    for (const char* line :
         {"Accesso Remoto:           pppd\n",
          "Stato:                    connessione attiva: «Casa»\n",
          "Elenco:                   elenco dell'amministratore /etc/dialsentry/authorized "
          "(inutilizzabile: modificabile da altri; nessuna connessione è autorizzata)\n",
          "Connessioni attive:       «Casa»\n", "Ultima interruzione:      nessuna\n",
          "Chiusura programmata:     alle 22:30\n", "Spegnimento programmato:  spento\n"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\nin\n"
                                                            << text.toStdString();
    }
    const QJsonObject json = QJsonDocument::fromJson(ctl::statusJson(properties)).object();
    EXPECT_EQ(json["State"].toString(), "active");
    EXPECT_EQ(json["DisconnectEnabled"].toBool(), true);
    EXPECT_EQ(json["ActiveConnections"].toArray().first().toString(), "Casa");
}

TEST(CtlPrintout, StatusSaysHowTheServiceChecks) {
    const struct {
        QVariant mode;
        const char* line;
    } cases[] = {
        {"events", "Controlli:                a ogni cambiamento segnalato\n"},
        {"every-second", "Controlli:                ogni secondo\n"},
        {"hourly\x1b[2J", "Controlli:                sconosciuti (hourly\\u001b[2J)\n"},
        {QVariant(), "Controlli:                sconosciuti ()\n"},
    };
    for (const auto& [mode, line] : cases) {
        QVariantMap properties{{"Backend", "pppd"}, {"State", "none"}};
        if (mode.isValid()) properties["CheckMode"] = mode;
        const QString text = ctl::statusText(properties);
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\nin\n"
                                                            << text.toStdString();
    }
}

}  // namespace
