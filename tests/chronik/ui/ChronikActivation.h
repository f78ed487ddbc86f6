#pragma once

// Lets the test's private session bus start Chronik viewers: their settings point at the
// test's database, and "/REGSERVER" writes the service file the bus starts them from.

#include "chronik/ChronikStartup.h"
#include "chronik/ProfileChronikSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvalin::testing {

/// The viewers the bus starts read their settings from `configFolder`, whose default
/// database is `dbPath`. (Register QMap<QString, QString> with the D-Bus types first.)
inline void PrepareChronikActivation(const std::string& configFolder, const std::string& dbPath, const QString& chronik)
{
    std::filesystem::create_directories(configFolder);
    ProfileChronikSettings settings(configFolder + "/Qormix/Chronik.conf");
    ASSERT_TRUE(settings.WriteString("DBPath", dbPath));
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    QMap<QString, QString> env{{QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configFolder)}};
    update << QVariant::fromValue(env);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QProcess reg;
    reg.start(chronik, {QStringLiteral("/REGSERVER")});
    ASSERT_TRUE(reg.waitForFinished(60000));
    ASSERT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();
    ASSERT_TRUE(std::filesystem::exists(ChronikStartup::ServiceFilePath()));
}

}  // namespace korvalin::testing
