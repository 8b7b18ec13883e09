#pragma once
// The throwaway MariaDB server of the tests: the ctest fixture `mariadb` starts it
// (scripts/mariadb-test.sh) before the tests that require the fixture and stops it after them;
// LUM_MARIADB_DIR names its folder, where conn.ini tells how to reach it. Tests that require the
// fixture run one at a time (one of them freezes the server).
//
// Each test program makes its own databases on it from schema files and drops them at the end,
// through an admin connection of its own (never the connection under test).
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace plat::test {

struct MariaDbServer {
    QString host, user, password, socket;
    int port = 0;
    qint64 pid = 0;    // the server process
    bool found() const { return port != 0; }
    // Engine alias parameters (Driver=MYSQL, Server, Port, Database, User, Password) for a
    // database of this server.
    QMap<QString, QString> alias(const QString& database) const;
};

// The fixture's server; found() is false without the fixture.
MariaDbServer mariaDbServer();

class TestDatabases {
public:
    // Connects as the fixture's user; names of databases start with `prefix`.
    explicit TestDatabases(const QString& prefix = QStringLiteral("t"));
    ~TestDatabases();   // drops every database it created
    TestDatabases(const TestDatabases&) = delete;
    TestDatabases& operator=(const TestDatabases&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    const MariaDbServer& server() const { return srv_; }

    // Creates a database with a name of this process from a schema file (statements end with
    // ';', lines starting with "--" are comments); returns its name. A failure is kept in error().
    QString create(const QString& schemaFile, const QString& suffix);

    // Runs one statement in a database; fails the test on an error.
    void exec(const QString& database, const QString& sql);
    // Rows of a query, every value as text, NULL as "<null>"; fails the test on an error.
    QList<QStringList> rows(const QString& database, const QString& sql);
    // The first value of the first row; "<none>" without one.
    QString scalar(const QString& database, const QString& sql);

private:
    MariaDbServer srv_;
    QString prefix_, base_, conn_, error_;
    QStringList created_;
};

// Stops the server process (SIGSTOP) until thawed or destroyed (SIGCONT): a server that keeps
// its connections open and never answers. The constructor returns once every thread of the
// server has stopped.
class FrozenServer {
public:
    explicit FrozenServer(const MariaDbServer& server);
    ~FrozenServer() { thaw(); }
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;
    bool frozen() const { return frozen_; }
    void thaw();

private:
    qint64 pid_ = 0;
    bool frozen_ = false;
};

} // namespace plat::test
