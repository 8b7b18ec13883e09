#pragma once
// Test support for rostersync: a fresh pair of databases for one test program on the MariaDB test
// server (the ctest fixture mariadb; the roster schema with keys and the same tables without any
// key), the engine aliases that point at them, and the window in a temporary platform with
// scripted dialogs.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/core/ini.h>
#include "synodpas.h"
#include <plat/db/engine.h>
#include <plat/testkit/mariadb.h>
#include <plat/testkit/testapp.h>
#include <plat/core/winpath.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace rtest {

inline void ensureApp()
{
    if (qApp)
        return;
    // The offscreen platform cannot raise or lower windows; its warnings are noise here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.startsWith(QLatin1String("This plugin does not support")))
            fprintf(stderr, "%s\n", qPrintable(msg));
        if (type == QtFatalMsg)
            abort();
    });
    plat::test::ensureApp(QStringLiteral("rostersync"));
}

inline QString sourceDir()
{
    return qEnvironmentVariable("LUM_SOURCE_DIR");
}

// The two databases of one test program on the test server: the roster schema with its keys,
// and the same tables without any key.
class Databases : public plat::test::TestDatabases {
public:
    QString keyed, nokey;

    Databases() : TestDatabases(QStringLiteral("rs"))
    {
        keyed = create(sourceDir() + QStringLiteral("/tests/peers/roster_schema.sql"), QStringLiteral("k"));
        nokey = create(sourceDir() + QStringLiteral("/tests/peers/roster_schema_nokey.sql"), QStringLiteral("n"));
    }

    void clear()
    {
        for (const QString& db : {keyed, nokey}) {
            exec(db, QStringLiteral("DELETE FROM assembly"));
            exec(db, QStringLiteral("DELETE FROM churches"));
        }
    }

    // Engine alias parameters for a database of this server.
    QMap<QString, QString> alias(const QString& database) const { return server().alias(database); }
};

inline Databases& databases()
{
    static Databases* dbs = [] {
        ensureApp();
        return new Databases;
    }();
    return *dbs;
}

// A temporary platform with drive C:, the host's folder C:\Wexo as current folder, the engine
// aliases WexoSql (keyed tables), NoKeySql (keyless tables) and DeadSql (a closed port), and
// scripted dialogs.
class RosterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(databases().ok()) << databases().error().toStdString();
        db = &databases();
        env = std::make_unique<plat::test::TestEnv>();
        env->setConfig(QStringLiteral("Drives"), QStringLiteral("C"), env->drive(QLatin1Char('C')));
        QDir().mkpath(hostDir());
        plat::setCurrentDir(QStringLiteral("C:\\Wexo"));
        plat::db::engine::reload();
        plat::db::engine::setAliasParams(QStringLiteral("WexoSql"), db->alias(db->keyed));
        plat::db::engine::setAliasParams(QStringLiteral("NoKeySql"), db->alias(db->nokey));
        auto dead = db->alias(db->keyed);
        dead[QStringLiteral("Port")] = QStringLiteral("1");
        plat::db::engine::setAliasParams(QStringLiteral("DeadSql"), dead);
        db->clear();
        dialogs = std::make_unique<plat::ScriptedDialogs>();
        // The host creates the settings file under its own spelling.
        env->writeFile(hostDir() + QStringLiteral("/Qel.ini"), "[General]\r\n");
    }

    void TearDown() override
    {
        form.reset();
        dialogs.reset();
        env.reset();
    }

    QString hostDir() const { return env->drive(QLatin1Char('C')) + QStringLiteral("/Wexo"); }

    // The host's side of the protocol: keys into Qel.ini, section General.
    void writeKeys(const QList<QPair<QString, QString>>& keys)
    {
        plat::IniFile ini(QStringLiteral("C:\\Wexo\\Qel.ini"));
        for (const auto& kv : keys)
            ini.writeString(QStringLiteral("General"), kv.first, kv.second);
    }
    QString readKey(const QString& key)
    {
        return plat::IniFile(QStringLiteral("C:\\Wexo\\Qel.ini"))
            .readString(QStringLiteral("General"), key, QStringLiteral("<missing>"));
    }

    // Creates and shows the window: its first sizing runs the start-up cycle.
    void start(const QString& database = QStringLiteral("WexoSql"))
    {
        writeKeys({{QStringLiteral("Database"), database}});
        form = std::make_unique<TWexoWeb>();
        QObject::connect(form->Edit1, &QLineEdit::textChanged, [this](const QString& t) { statuses.append(t); });
        form->show();
    }

    // One action of the host: the keys, then a change of the window's size. Returns the texts of
    // the dialogs the cycle showed.
    QStringList act(const QString& action, const QList<QPair<QString, QString>>& keys = {})
    {
        if (!form)
            start();
        dialogs->clear();
        statuses.clear();
        writeKeys(keys);
        writeKeys({{QStringLiteral("Sql_Action"), action}});
        form->resize(form->width() + 36, form->height() + 67);
        return dialogs->texts();
    }

    std::unique_ptr<plat::test::TestEnv> env;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
    std::unique_ptr<TWexoWeb> form;
    QStringList statuses;   // every text the status line showed since the last act()
    Databases* db = nullptr;
};

} // namespace rtest
