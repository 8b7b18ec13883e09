/*
 * Loads the fixture server's connection settings from conn.ini and drives test databases through
 * one admin connection per TestDatabases instance. Each database is named from a per-instance base
 * and recorded when created, so the destructor can drop it. exec, rows and scalar select their
 * database with USE before every statement, because that one admin connection serves all of them.
 * FrozenServer pauses the server with SIGSTOP, polls /proc until each thread reports a stopped
 * state, and resumes it with SIGCONT.
 */
#include <plat/testkit/mariadb.h>

#include <plat/core/ini.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace plat::test {

QMap<QString, QString> MariaDbServer::alias(const QString& database) const
{
    return {{QStringLiteral("Driver"), QStringLiteral("MYSQL")},
            {QStringLiteral("Server"), host},
            {QStringLiteral("Port"), QString::number(port)},
            {QStringLiteral("Database"), database},
            {QStringLiteral("User"), user},
            {QStringLiteral("Password"), password}};
}

MariaDbServer mariaDbServer()
{
    const QString dir = qEnvironmentVariable("LUM_MARIADB_DIR");
    MariaDbServer s;
    // Without the variable or the file, the default has port 0, so found() is false.
    if (dir.isEmpty() || !QFile::exists(dir + QStringLiteral("/conn.ini")))
        return s;
    const IniFile ini(dir + QStringLiteral("/conn.ini"));
    const QString section = QStringLiteral("Server");
    s.host = ini.readString(section, QStringLiteral("Host"), QString());
    s.port = ini.readInteger(section, QStringLiteral("Port"), 0);
    s.user = ini.readString(section, QStringLiteral("User"), QString());
    s.password = ini.readString(section, QStringLiteral("Password"), QString());
    s.socket = ini.readString(section, QStringLiteral("Socket"), QString());
    // The pid is stored as text; a non-numeric value becomes 0, and FrozenServer then sends no
    // signal.
    s.pid = ini.readString(section, QStringLiteral("Pid"), QString()).toLongLong();
    return s;
}

TestDatabases::TestDatabases(const QString& prefix) : srv_(mariaDbServer()), prefix_(prefix)
{
    // conn_ stays empty here, which makes create() and the destructor do nothing.
    if (!srv_.found()) {
        error_ = QStringLiteral("no test server (LUM_MARIADB_DIR/conn.ini): the test needs the ctest fixture mariadb");
        return;
    }
    static int serial = 0;
    // The static serial keeps names distinct across instances in one process: prefix "t", pid
    // 4242, second instance gives "t_4242_2", and the admin connection "t_4242_2_admin".
    base_ = QStringLiteral("%1_%2_%3").arg(prefix_).arg(getpid()).arg(++serial);
    conn_ = base_ + QStringLiteral("_admin");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn_);
    db.setHostName(srv_.host);
    db.setPort(srv_.port);
    db.setUserName(srv_.user);
    db.setPassword(srv_.password);
    // Makes affected-row counts report matched rows rather than changed rows.
    db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // conn_ is already set, so the destructor still removes the connection after a failed open.
    if (!db.open())
        error_ = db.lastError().text();
}

TestDatabases::~TestDatabases()
{
    if (conn_.isEmpty())
        return;
    {
        // The handle lives in its own block so it is released before removeDatabase, which expects
        // no copies of the connection still in use.
        QSqlDatabase db = QSqlDatabase::database(conn_, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            for (const QString& name : created_)
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn_);
}

QString TestDatabases::create(const QString& schemaFile, const QString& suffix)
{
    if (conn_.isEmpty())
        return QString();
    // E.g. base "t_4242_1" and suffix "main" give "t_4242_1_main".
    const QString name = base_ + QLatin1Char('_') + suffix;
    QSqlQuery q(QSqlDatabase::database(conn_));
    if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name))
        || !q.exec(QStringLiteral("USE `%1`").arg(name))) {
        error_ = q.lastError().text();
        // A database that failed to be created is not recorded in created_, so it is not dropped
        // later.
        return name;
    }
    // Recorded before the schema loads, so the destructor drops it even when the schema fails.
    created_.append(name);
    QFile f(schemaFile);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read ") + schemaFile;
        return name;
    }
    QString text;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + QLatin1Char('\n');
    // Comment lines are removed first; every ';' in the remaining text then ends a statement.
    for (const QString& stmt : text.split(QLatin1Char(';')))
        if (!stmt.trimmed().isEmpty() && !q.exec(stmt))
            error_ = q.lastError().text();
    return name;
}

void TestDatabases::exec(const QString& database, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(conn_));
    if (!q.exec(QStringLiteral("USE `%1`").arg(database)) || !q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QList<QStringList> TestDatabases::rows(const QString& database, const QString& sql)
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

QString TestDatabases::scalar(const QString& database, const QString& sql)
{
    const auto r = rows(database, sql);
    return r.isEmpty() || r[0].isEmpty() ? QStringLiteral("<none>") : r[0][0];
}

namespace {

// Whether every thread of the process has stopped: a stop signal takes effect per thread, as
// each is next scheduled, which on a loaded machine can be a while after kill() returns.
bool allThreadsStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No task folders means the process is gone or /proc cannot be read.
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');   // the state follows the command in parentheses
        // The state letter sits two characters after the last ')': 'T' is stopped, 't' is a
        // tracing stop.
        if (close < 0 || close + 2 >= text.size() || (text[close + 2] != 'T' && text[close + 2] != 't'))
            return false;
    }
    return true;
}

} // namespace

FrozenServer::FrozenServer(const MariaDbServer& server) : pid_(server.pid)
{
    // Frozen only with a known pid and a successful kill().
    frozen_ = pid_ > 0 && ::kill(pid_t(pid_), SIGSTOP) == 0;
    // Polls every millisecond for about two seconds at most, then returns even if some thread
    // still runs.
    for (int i = 0; frozen_ && i < 2000 && !allThreadsStopped(pid_); ++i)
        ::usleep(1000);
}

void FrozenServer::thaw()
{
    // Repeated calls are harmless: only the first one signals, and the destructor calls it too.
    if (frozen_)
        ::kill(pid_t(pid_), SIGCONT);
    frozen_ = false;
}

} // namespace plat::test
