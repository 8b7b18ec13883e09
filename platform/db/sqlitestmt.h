#pragma once
// The SQLite connection under a QSQLITE database, and its prepared statements.
//
// The per-row statements of a table (read, post, delete, the order, the key search) run on the
// connection directly: Qt's binding and result caching cost several times the work SQLite does.
// They take part in the transactions begun through Qt.
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <sqlite3.h>

#include <vector>

namespace plat::db {

// The connection of an open QSQLITE database; null for any other.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The most telling text of a Qt SQL error: the database's, else the driver's.
QString describeSql(const QSqlError& e);

// A failed step that broke a primary or unique key.
inline bool isKeyViolation(int extendedCode)
{
    return extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_UNIQUE;
}

// One prepared statement of that connection, finalized before the connection closes.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }

    // False with the reason in `error` when SQLite refuses the text.
    bool prepare(sqlite3* db, const QString& sql, QString& error);
    void finalize();

    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    sqlite3* db() const { return db_; }

    // Parameters count from 0 here, as in QSqlQuery::bindValue.
    void bindId(int i, qint64 id) { sqlite3_bind_int64(stmt_, i + 1, id); }
    void bindNull(int i) { sqlite3_bind_null(stmt_, i + 1); }
    // As UTF-8, the file's own encoding: SQLite then compares and stores it without converting.
    // The bytes stay here, unchanged until the parameter is bound again, so SQLite need not copy
    // them; each parameter keeps its buffer, so binding row after row allocates nothing.
    void bindText(int i, QStringView s);
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(stmt_, i + 1, v); }
    void bindDouble(int i, double v) { sqlite3_bind_double(stmt_, i + 1, v); }

    // SQLITE_ROW, SQLITE_DONE or an error code (then `error()` tells the reason).
    int step() { return sqlite3_step(stmt_); }
    // Ready for the next run; parameters are kept until bound again.
    void reset() { sqlite3_reset(stmt_); }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    int extendedCode() const { return sqlite3_extended_errcode(db_); }

    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    qint64 int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    QString text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col));
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> texts_;   // bound text, by parameter, as UTF-8
};

} // namespace plat::db
