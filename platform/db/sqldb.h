#pragma once
// Remote SQL databases (MariaDB/MySQL through Qt's QMYSQL driver), reached through an SQL alias
// of the engine configuration (engine.ini: Driver=MYSQL, Server, Port, Database, User, Password,
// optional Options), and a query object like the original engine's SQL query component.
//
// Statements carry '?' placeholders and their values are given apart, never pasted into the text:
// a statement with values is prepared on the server once per connection and executed with the
// values bound, one round trip per execution; one without values is sent as its text.
//
// A query that asked for a live result gets one when it reads a single table that has a primary
// key: its rows can then be edited and posted. Edit + Post becomes an UPDATE of that row by its
// key; Edit on an empty result (or Append) + Post becomes an INSERT. Values set on a live row follow
// the original engine's field rules: text longer than its column is cut, empty text into a numeric
// column is NULL, and text that is not a number fails for a numeric column.
//
// Every connect and every statement is bounded in time (SqlLimits): a server that stops
// answering makes the statement fail with the client library's message, as any failed statement
// does, instead of holding the program. The driver's calls block, so a window cannot handle its
// events while one statement waits; the statement hook runs between statements instead.
#include <plat/db/engine.h>

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace plat::db {

namespace detail {
class PreparedStatements;
}

// Time bounds, in seconds, of connecting and of each wait for the server to read a statement or
// answer it; and the idle spell, in milliseconds, after which the next statement first probes
// the connection (the server may have dropped it meanwhile). The defaults suit production; tests
// shorten them with setSqlLimits, or, for a program run as a process, with
// LUMETRA_SQL_LIMITS="connect,read,write[,idleMs]" in its environment (read on first use and at
// resetSqlLimits).
struct SqlLimits {
    int connectSeconds = 10;
    int readSeconds = 30;
    int writeSeconds = 30;
    int idleMs = 2000;
};
void setSqlLimits(const SqlLimits& limits);
SqlLimits sqlLimits();
void resetSqlLimits();

// Asked before each connect and each statement is sent. The GUI layer sets one that lets the
// windows handle their events (a click made while a statement waited is handled before the next
// one) and refuses once the program is asked to end: the statement then fails at once with
// "Operation aborted" and is never sent, so a long batch ends after the running statement.
using StatementHook = std::function<bool()>;
void setStatementHook(StatementHook hook);
const StatementHook& statementHook();

// What the live rule needs to know of a column of a remote table.
struct SqlColumn {
    enum Kind { Text, Integer, BigInteger, Float, Other };
    QString name;
    Kind kind = Text;
    int width = 0;          // characters, for Text (0: no limit known)
    bool primaryKey = false;
    bool autoIncrement = false;

    // What text set on this column stores, by the field rules: text longer than the column is
    // cut, empty text into a numeric column is NULL, and text that is not a number fails for a
    // numeric column (ConvertError). Every way of writing a row applies it.
    QVariant fromText(const QString& text) const;
};

struct SqlTableInfo {
    QString name;
    QList<SqlColumn> columns;
    QStringList primaryKey;            // column names, in key order
    const SqlColumn* column(const QString& name) const;  // without regard to case
};

// One connection to a remote database through an SQL alias. Connects with CLIENT_FOUND_ROWS
// (an UPDATE that changes nothing still counts the rows it matched), automatic reconnect (a
// program that stays running survives the server dropping an idle connection) and the time
// bounds of SqlLimits; the alias's Options come last and may override any of them.
class SqlDatabase {
public:
    SqlDatabase();
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    void setAliasName(const QString& alias);
    QString aliasName() const;
    void setDatabaseName(const QString& name);  // the program's own name for the connection
    QString databaseName() const;
    void setLoginPrompt(bool prompt);           // kept for the form; no prompt is ever shown
    void setKeepConnection(bool keep);

    // Throws DbError: an unknown alias, an alias that is not an SQL alias, or a failed connect.
    void open();
    void close();
    bool connected() const;

    QSqlDatabase handle() const;
    // Called before each statement. A link let go after a loss connects again (throws when it
    // cannot). After an idle spell (SqlLimits::idleMs), a cheap probe lets a connection that the
    // server dropped reconnect before the real statement is sent (never twice). A probe that
    // timed out throws: the server is not answering, and the statement would only wait again.
    void beforeStatement();
    // Connected, and no statement began for the idle spell: the next statement probes the
    // connection first (or connects again, when the link was let go).
    bool idle() const;
    // Called with the error of each failed statement. When the connection is gone, the link is
    // let go at once, without a word to the server; the next statement connects anew, within
    // the connect bound.
    void statementFailed(const QSqlError& error);
    // Column definitions of a table of the connected database (read once per connection).
    // Throws DbError when the table does not exist.
    const SqlTableInfo& tableInfo(const QString& table);

private:
    friend class SqlQuery;
    // The statements prepared on the open link; closed before the link closes.
    detail::PreparedStatements& preparedStatements();

    struct Impl;
    std::unique_ptr<Impl> d;
};

class SqlQuery {
public:
    explicit SqlQuery(SqlDatabase* database = nullptr);
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    void setDatabase(SqlDatabase* database);
    SqlDatabase* database() const;
    void setRequestLive(bool live);
    bool requestLive() const;

    // The statement text with '?' placeholders, and the values bound to them in order.
    void setSql(const QString& text, const QVariantList& params = {});
    void clearSql();
    QString sql() const;
    QVariantList params() const;

    void open();           // a statement with a result set; throws DbError
    int execSql();         // a statement without one; returns the rows it affected; throws DbError
    void close();          // drops a pending edit
    bool active() const;
    // The result is live: requested, one table, and that table has a primary key in the result.
    bool canModify() const;
    QString liveTable() const;

    int recordCount() const;
    bool isEmpty() const;
    void first();
    void next();           // drops a pending edit, like moving to another row
    bool eof() const;
    int recNo() const;     // 0-based, -1 when empty

    QStringList fieldNames() const;
    bool hasField(const QString& field) const;
    // Field access on the current row (the edit buffer while editing); names without regard to
    // case; an unknown name throws DbError.
    QVariant value(const QString& field) const;       // null QVariant for NULL
    bool isNull(const QString& field) const;
    QString asString(const QString& field) const;     // "" for NULL
    QString textValue(const QString& field) const;    // NULL fails (ConvertError)
    qint64 asInteger(const QString& field) const;     // NULL or not a whole number: ConvertError

    State state() const;
    void edit();           // Edit on the current row; Insert when the result is empty
    void append();         // Insert with an empty buffer
    // Needs Edit or Insert (DbError NotEditing); applies the field rules (DbError, ConvertError).
    void setValue(const QString& field, const QString& text);
    void setNull(const QString& field);
    void post();           // UPDATE by key or INSERT; DbError; the row stays in edit on failure
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace plat::db
