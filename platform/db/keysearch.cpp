#include <plat/db/keysearch.h>

#include <plat/db/fieldvalue.h>
#include <plat/db/roworder.h>
#include <plat/db/sqlitestmt.h>
#include <plat/db/tablefile.h>

#include <QSqlQuery>
#include <QStringList>

namespace plat::db::keysearch {

namespace {

// A stored value as Qt binds it: NULL keeps its column's type, booleans are stored as 0/1.
QVariant toSql(const FieldDef& f, const QVariant& v)
{
    if (v.isNull())
        return QVariant(f.type == FieldType::String ? QMetaType(QMetaType::QString)
                                                    : QMetaType(QMetaType::LongLong));
    if (f.type == FieldType::Boolean)
        return v.toBool() ? 1 : 0;
    return v;
}

QString cmp(const QList<FieldDef>& fields, int col, bool ci, const QString& op)
{
    return orderTerm(fields, col, ci) + op + QStringLiteral("?");
}

} // namespace

QList<int> keyColumns(int current, const QList<QList<int>>& indexCols, int keyCount, const QString& shortName)
{
    if (current < 0)
        throw DbError(DbError::General, QStringLiteral("%1 has no index to search on.").arg(shortName));
    const QList<int>& cols = indexCols[current];
    if (keyCount == 0 || keyCount > cols.size())
        throw DbError(DbError::General, QStringLiteral("Wrong number of key values for the index of %1.").arg(shortName));
    return cols.mid(0, keyCount);
}

Where equal(const QList<FieldDef>& fields, const QList<int>& cols, const QVariantList& keys, bool ci)
{
    Where w;
    QStringList parts;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = storedValue(fields[cols[i]], keys[i]);
        if (v.isNull()) {
            parts.append(tablefile::column(cols[i]) + QStringLiteral(" IS NULL"));
        } else {
            parts.append(cmp(fields, cols[i], ci, QStringLiteral(" = ")));
            w.binds.append(toSql(fields[cols[i]], v));
        }
    }
    w.sql = parts.join(QStringLiteral(" AND "));
    return w;
}

Where atLeast(const QList<FieldDef>& fields, const QList<int>& cols, const QVariantList& keys, bool ci)
{
    Where w;
    QStringList alternatives;
    QStringList equalPrefix;
    QVariantList prefixBinds;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = storedValue(fields[cols[i]], keys[i]);
        const bool last = i == cols.size() - 1;
        QString greater;
        QVariantList greaterBinds;
        if (v.isNull()) {
            greater = last ? QStringLiteral("1") : tablefile::column(cols[i]) + QStringLiteral(" IS NOT NULL");
        } else {
            greater = cmp(fields, cols[i], ci, last ? QStringLiteral(" >= ") : QStringLiteral(" > "));
            greaterBinds.append(toSql(fields[cols[i]], v));
        }
        QStringList conj = equalPrefix;
        conj.append(greater);
        alternatives.append(QStringLiteral("(") + conj.join(QStringLiteral(" AND ")) + QStringLiteral(")"));
        w.binds += prefixBinds;
        w.binds += greaterBinds;
        if (v.isNull()) {
            equalPrefix.append(tablefile::column(cols[i]) + QStringLiteral(" IS NULL"));
        } else {
            equalPrefix.append(cmp(fields, cols[i], ci, QStringLiteral(" = ")));
            prefixBinds.append(toSql(fields[cols[i]], v));
        }
    }
    w.sql = alternatives.join(QStringLiteral(" OR "));
    return w;
}

qint64 firstMatch(const QSqlDatabase& db, const Where& w, const QString& orderBy, const QString& winFile)
{
    QSqlQuery qry(db);
    qry.setForwardOnly(true);
    if (!qry.prepare(tablefile::rowIdsSql(w.sql, orderBy) + QStringLiteral(" LIMIT 1")))
        throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, describeSql(qry.lastError())));
    for (int i = 0; i < w.binds.size(); ++i)
        qry.bindValue(i, w.binds[i]);
    if (!qry.exec())
        throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, describeSql(qry.lastError())));
    return qry.next() ? qry.value(0).toLongLong() : -1;
}

} // namespace plat::db::keysearch
