#pragma once
// Test support for rostersync: the MariaDB server that the ctest fixture started
// (scripts/mariadb-test.sh writes its conn.ini), a fresh pair of databases for one test program
// (the roster schema with keys and the same tables without any key), the engine aliases that
// point at them, and the window in a temporary platform with scripted dialogs.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/core/ini.h>
#include "synodpas.h"
#include <plat/db/table.h>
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

struct Server {
    QString host, user, password, socket;
    int port = 0;
};

inline Server server()
{
    const QString dir = qEnvironmentVariable("ROSTERSYNC_DB_DIR");
    Server s;
    if (dir.isEmpty() || !QFile::exists(dir + QStringLiteral("/conn.ini")))
        return s;
    const plat::IniFile ini(dir + QStringLiteral("/conn.ini"));
    s.host = ini.readString(QStringLiteral("Server"), QStringLiteral("Host"), QString());
    s.port = ini.readInteger(QStringLiteral("Server"), QStringLiteral("Port"), 0);
    s.user = ini.readString(QStringLiteral("Server"), QStringLiteral("User"), QString());
    s.password = ini.readString(QStringLiteral("Server"), QStringLiteral("Password"), QString());
    s.socket = ini.readString(QStringLiteral("Server"), QStringLiteral("Socket"), QString());
    return s;
}

inline QString sourceDir()
{
    return qEnvironmentVariable("LUM_SOURCE_DIR");
}

// The two databases of one test program, reached through an admin connection of the test's own.
class Databases {
public:
    QString keyed, nokey;

    Databases()
    {
        srv_ = server();
        if (srv_.port == 0)
            return;
        static int serial = 0;
        const QString base = QStringLiteral("rs_%1_%2").arg(getpid()).arg(++serial);
        keyed = base + QStringLiteral("_k");
        nokey = base + QStringLiteral("_n");
        conn_ = base + QStringLiteral("_admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn_);
            db.setHostName(srv_.host);
            db.setPort(srv_.port);
            db.setUserName(srv_.user);
            db.setPassword(srv_.password);
            db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS"));
            db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!db.open()) {
                error_ = db.lastError().text();
                return;
            }
        }
        create(keyed, QStringLiteral("roster_schema.sql"));
        create(nokey, QStringLiteral("roster_schema_nokey.sql"));
        ok_ = error_.isEmpty();
    }

    ~Databases()
    {
        if (conn_.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(conn_, false);
            if (db.isOpen()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(keyed));
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(nokey));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conn_);
    }

    bool ok() const { return ok_; }
    QString error() const { return srv_.port == 0 ? QStringLiteral("no test server (ROSTERSYNC_DB_DIR/conn.ini)") : error_; }
    const Server& srv() const { return srv_; }

    // Runs one statement in a database; fails the test on an error.
    void exec(const QString& database, const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        if (!q.exec(QStringLiteral("USE `%1`").arg(database)) || !q.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Rows of a query, every value as text, NULL as "<null>".
    QList<QStringList> rows(const QString& database, const QString& sql)
    {
        QList<QStringList> out;
        QSqlQuery q(QSqlDatabase::database(conn_));
        if (!q.exec(QStringLiteral("USE `%1`").arg(database)) || !q.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return out;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out.append(row);
        }
        return out;
    }

    QString scalar(const QString& database, const QString& sql)
    {
        const auto r = rows(database, sql);
        return r.isEmpty() || r[0].isEmpty() ? QStringLiteral("<none>") : r[0][0];
    }

    void clear()
    {
        for (const QString& db : {keyed, nokey}) {
            exec(db, QStringLiteral("DELETE FROM assembly"));
            exec(db, QStringLiteral("DELETE FROM churches"));
        }
    }

    // Engine alias parameters for a database of this server.
    QMap<QString, QString> alias(const QString& database) const
    {
        return {{QStringLiteral("Driver"), QStringLiteral("MYSQL")},
                {QStringLiteral("Server"), srv_.host},
                {QStringLiteral("Port"), QString::number(srv_.port)},
                {QStringLiteral("Database"), database},
                {QStringLiteral("User"), srv_.user},
                {QStringLiteral("Password"), srv_.password}};
    }

private:
    void create(const QString& name, const QString& schemaFile)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name))
            || !q.exec(QStringLiteral("USE `%1`").arg(name))) {
            error_ = q.lastError().text();
            return;
        }
        QFile f(sourceDir() + QStringLiteral("/tests/peers/") + schemaFile);
        if (!f.open(QIODevice::ReadOnly)) {
            error_ = QStringLiteral("cannot read ") + f.fileName();
            return;
        }
        QString text;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                text += line + QLatin1Char('\n');
        for (const QString& stmt : text.split(QLatin1Char(';')))
            if (!stmt.trimmed().isEmpty() && !q.exec(stmt))
                error_ = q.lastError().text();
    }

    Server srv_;
    QString conn_;
    QString error_;
    bool ok_ = false;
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
