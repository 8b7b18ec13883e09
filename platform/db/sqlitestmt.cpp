#include <plat/db/sqlitestmt.h>

#include <QSqlDriver>
#include <QVariant>

namespace plat::db {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

QString describeSql(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    if (!db.isEmpty())
        return db;
    const QString driver = e.driverText().trimmed();
    return driver.isEmpty() ? e.text() : driver;
}

bool Statement::prepare(sqlite3* db, const QString& sql, QString& error)
{
    finalize();
    db_ = db;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)
        != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        finalize();
        return false;
    }
    return true;
}

void Statement::finalize()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    texts_.clear();
}

} // namespace plat::db
