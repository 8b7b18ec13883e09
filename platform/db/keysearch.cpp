/*
 * Builds WHERE conditions that compare the leading fields of the current index with key values,
 * and runs them as prepared SQLite statements. keyColumns chooses the index columns, and where()
 * builds the condition for the match. Searcher::firstMatch converts the keys to their stored form
 * and names the statement by a shape string. It then reuses or prepares that statement, binds the
 * non-blank keys in placeholder order, and steps once for the first row.
 */
#include <plat/db/keysearch.h>

#include <plat/db/fieldvalue.h>
#include <plat/db/roworder.h>
#include <plat/db/tablefile.h>

#include <QStringList>

namespace plat::db::keysearch {

namespace {

QString cmp(const QList<FieldDef>& fields, int col, bool ci, const QString& op)
{
    // Produces orderTerm's text for the column, then the operator and one placeholder, e.g.
    // "<term> = ?".
    return orderTerm(fields, col, ci) + op + QStringLiteral("?");
}

// A blank key becomes IS NULL and binds nothing. With keys (x, blank) on columns (a, b), this
// gives "<a> = ? AND <b> IS NULL" with bindKeys [0].
Where equal(const QList<FieldDef>& fields, const QList<int>& cols, const QList<bool>& blank, bool ci)
{
    Where w;
    QStringList parts;
    for (int i = 0; i < cols.size(); ++i) {
        if (blank[i]) {
            parts.append(tablefile::column(cols[i]) + QStringLiteral(" IS NULL"));
        } else {
            parts.append(cmp(fields, cols[i], ci, QStringLiteral(" = ")));
            w.bindKeys.append(i);
        }
    }
    w.sql = parts.join(QStringLiteral(" AND "));
    return w;
}

// Expands a tuple comparison into alternatives. With two non-blank keys on (a, b) it gives "(<a> >
// ?) OR (<a> = ? AND <b> >= ?)" with bindKeys [0, 0, 1]. Only the last key uses >=, so an exact
// match qualifies.
Where atLeast(const QList<FieldDef>& fields, const QList<int>& cols, const QList<bool>& blank, bool ci)
{
    Where w;
    QStringList alternatives;
    QStringList equalPrefix;
    QList<int> prefixKeys;
    for (int i = 0; i < cols.size(); ++i) {
        const bool last = i == cols.size() - 1;
        QString greater;
        QList<int> greaterKeys;
        if (blank[i]) {
            // Blank sorts first, so every value reaches a blank key. For the last key the term is
            // always true, and for an earlier key any non-null value lies beyond it.
            greater = last ? QStringLiteral("1") : tablefile::column(cols[i]) + QStringLiteral(" IS NOT NULL");
        } else {
            greater = cmp(fields, cols[i], ci, last ? QStringLiteral(" >= ") : QStringLiteral(" > "));
            greaterKeys.append(i);
        }
        QStringList conj = equalPrefix;
        conj.append(greater);
        alternatives.append(QStringLiteral("(") + conj.join(QStringLiteral(" AND ")) + QStringLiteral(")"));
        // Parameters are appended in the order their placeholders appear in this alternative: the
        // equal prefix first, then the greater term.
        w.bindKeys += prefixKeys;
        w.bindKeys += greaterKeys;
        if (blank[i]) {
            equalPrefix.append(tablefile::column(cols[i]) + QStringLiteral(" IS NULL"));
        } else {
            equalPrefix.append(cmp(fields, cols[i], ci, QStringLiteral(" = ")));
            prefixKeys.append(i);
        }
    }
    w.sql = alternatives.join(QStringLiteral(" OR "));
    return w;
}

} // namespace

QList<int> keyColumns(int current, const QList<QList<int>>& indexCols, int keyCount, const QString& tableName)
{
    if (current < 0)
        throw DbError(DbError::General,
                      QStringLiteral("%1 has no index to search on.").arg(tablefile::shortName(tableName)));
    // `current` must be a valid position in indexCols. With an index on (a, b, c) and keyCount 2,
    // the result is [a, b].
    const QList<int>& cols = indexCols[current];
    if (keyCount == 0 || keyCount > cols.size())
        throw DbError(DbError::General, QStringLiteral("Wrong number of key values for the index of %1.")
                                            .arg(tablefile::shortName(tableName)));
    return cols.mid(0, keyCount);
}

Where where(Match match, const QList<FieldDef>& fields, const QList<int>& cols, const QList<bool>& blank, bool ci)
{
    switch (match) {
    case Match::All: return Where{};
    case Match::Equal: return equal(fields, cols, blank, ci);
    case Match::AtLeast: return atLeast(fields, cols, blank, ci);
    }
    return Where{};
}

qint64 Searcher::firstMatch(sqlite3* db, const QList<FieldDef>& fields, Match match, const QList<int>& cols,
                            const QVariantList& keys, bool ci, const QString& orderBy, bool descending,
                            const QString& winFile, QVector<QVariant>* keyValues)
{
    const bool readKeys = keyValues && match != Match::All;
    QVariantList stored;
    QList<bool> blank;
    // The statement is named by what makes its text besides the index: the match, case,
    // direction, whether the keys are read back, and each key's column and whether it is blank.
    QByteArray shape;
    shape.reserve(1 + 3 * cols.size());
    // The first byte holds the match (0 to 2) in its low bits plus flags. E.g. AtLeast,
    // case-insensitive, ascending and not reading keys gives 2|4 = 6. The shape leaves out
    // orderBy, the fields and db, so finalize() must come before any of them changes, or an old
    // statement is reused.
    shape.append(char(int(match) | (ci ? 4 : 0) | (descending ? 8 : 0) | (readKeys ? 16 : 0)));
    if (match != Match::All) {
        stored.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            // A key of the wrong kind throws ConvertError here, before any statement is touched.
            stored.append(storedValue(fields[cols[i]], keys[i]));
            blank.append(stored.back().isNull());
            // Each column index goes in as two bytes, low then high, followed by 'n' for a blank
            // key or 'v' for a valued one.
            shape.append(char(cols[i] & 0xff)).append(char(cols[i] >> 8)).append(blank[i] ? 'n' : 'v');
        }
    }
    Prepared* p = last_ && shape == lastShape_ ? last_ : nullptr;
    if (!p) {
        std::shared_ptr<Prepared> found = statements_.value(shape);
        if (!found) {
            const Where w = where(match, fields, cols, blank, ci);
            found = std::make_shared<Prepared>();
            found->bindKeys = w.bindKeys;
            QString why;
            const QString sql = tablefile::firstRowSql(readKeys ? cols : QList<int>(), w.sql, orderBy);
            if (!found->statement.prepare(db, sql, why))
                throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, why));
            // At 32 statements the whole cache is dropped rather than one entry. last_ is replaced
            // with the new statement just below before any further use.
            if (statements_.size() >= 32)
                statements_.clear();
            statements_.insert(shape, found);
        }
        p = found.get();
        last_ = p;
        lastShape_ = shape;
    }
    Statement& st = p->statement;
    // Parameter i takes key bindKeys[i], so in the AtLeast example key 0 is bound twice.
    for (int i = 0; i < p->bindKeys.size(); ++i) {
        const int k = p->bindKeys[i];
        bindValue(st, i, fields[cols[k]], stored[k]);
    }
    const int rc = st.step();
    qint64 id = -1;
    if (rc == SQLITE_ROW) {
        // Column 0 is the row id; when keys are read, they follow from column 1 in key order.
        id = st.int64(0);
        if (readKeys) {
            keyValues->resize(cols.size());
            for (int i = 0; i < cols.size(); ++i)
                (*keyValues)[i] = columnValue(fields[cols[i]], st, i + 1);
        }
    }
    // The error text is taken before the reset, and the reset happens even on failure, so the
    // statement can run again on the next search.
    const QString why = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : st.error();
    st.reset();
    if (!why.isEmpty())
        throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, why));
    return id;
}

} // namespace plat::db::keysearch
