#pragma once
// What the SQL connection (sqldb.cpp) and its query object (sqlquery.cpp) share; programs use
// plat/db/sqldb.h.
#include <plat/db/dataset.h>

#include <QList>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace plat::db::detail {

// Asks the statement hook (see setStatementHook); a refusal throws DbError "Operation aborted".
void askStatementHook();

// The error of a failed statement: the server's text, a duplicate key as KeyViolation.
DbError sqlError(const QSqlError& e);

// NULL, as values travel inside the SQL layer: an invalid variant (text is always text).
QVariant nullText();

// What a statement gave back: its result set (column names and rows, each value as Qt's MySQL
// driver reads it), or the rows it affected and the id it inserted (invalid when none).
struct StatementResult {
    bool select = false;
    QStringList fields;
    QList<QVariantList> rows;
    int affected = 0;
    QVariant insertId;
};

} // namespace plat::db::detail
