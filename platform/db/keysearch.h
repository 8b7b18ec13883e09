#pragma once
// Key search on the current index of an open table: the rows whose first key fields equal given
// values (FindKey), or reach them in index order (FindNearest), and the first such row in an
// order. Values are bound, never pasted into the statement.
#include <plat/db/tabledef.h>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace plat::db::keysearch {

// A WHERE condition on the key columns with its values.
struct Where {
    QString sql;          // empty: every row
    QVariantList binds;
};

// The columns the keys are compared with: the first keys.size() fields of the current index.
// Throws DbError when there is no index or the number of keys does not fit it.
QList<int> keyColumns(int current, const QList<QList<int>>& indexCols, int keyCount, const QString& shortName);

// Rows whose first key fields equal the keys (blank equals blank). Keys follow the value rules
// of their fields (ConvertError for text of the wrong kind).
Where equal(const QList<FieldDef>& fields, const QList<int>& cols, const QVariantList& keys, bool caseInsensitive);
// Rows whose key is >= the keys in index order (blank sorts first).
Where atLeast(const QList<FieldDef>& fields, const QList<int>& cols, const QVariantList& keys, bool caseInsensitive);

// The row id of the first row in `orderBy` that meets `w`; -1 when none. Throws DbError
// ("Cannot search <winFile>: …").
qint64 firstMatch(const QSqlDatabase& db, const Where& w, const QString& orderBy, const QString& winFile);

} // namespace plat::db::keysearch
