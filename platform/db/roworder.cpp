/*
 * Builds the ORDER BY clauses of a table's current index, reads the row ids in that order through
 * one prepared statement, and maps a row id back to its position. setIndex fixes the clause and
 * finalizes the statement, so the next read prepares it again with the new order. read refills the
 * id list and resets the position lookup. position tries the last hit and its neighbours, then a
 * few linear scans, and builds a hash of every id only after that; erase and clear discard the
 * hash.
 */
#include <plat/db/roworder.h>

#include <plat/db/tablefile.h>

#include <QStringList>

#include <algorithm>

namespace plat::db {

QString orderTerm(const QList<FieldDef>& fields, int field, bool ci)
{
    QString t = tablefile::column(field);
    // Only String fields take COLLATE NOCASE; for any other type the case flag is ignored.
    if (ci && fields[field].type == FieldType::String)
        t += QStringLiteral(" COLLATE NOCASE");
    return t;
}

void RowOrder::setIndex(const QList<FieldDef>& fields, const QList<IndexDef>& indexes,
                        const QList<QList<int>>& indexCols, int current, int primary)
{
    QStringList asc;
    QList<int> used;
    // Columns already added by an earlier index are skipped. With current index columns (2, 5) and
    // primary key (5), the terms are those of 2 and 5, then rowid, with 5 appearing once.
    auto add = [&](int idx) {
        const IndexDef& ix = indexes[idx];
        for (int c : indexCols[idx]) {
            if (used.contains(c))
                continue;
            used.append(c);
            asc.append(orderTerm(fields, c, ix.caseInsensitive));
        }
    };
    if (current >= 0)
        add(current);
    if (primary >= 0)
        add(primary);
    // rowid last makes the order total, so rows with equal keys still have one fixed order.
    asc.append(QStringLiteral("rowid"));
    QStringList desc;
    for (const QString& t : asc)
        desc.append(t + QStringLiteral(" DESC"));
    asc_ = asc.join(QStringLiteral(", "));
    desc_ = desc.join(QStringLiteral(", "));
    // The old statement carries the old clause; finalizing it makes read prepare a new one.
    query_.finalize();
    dirty_ = true;
}

void RowOrder::read(sqlite3* db, const QString& winFile)
{
    QString why;
    if (!query_.valid() && !query_.prepare(db, tablefile::rowIdsSql(QString(), asc_), why))
        throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
    ids_.clear();
    int rc;
    while ((rc = query_.step()) == SQLITE_ROW)
        ids_.push_back(query_.int64(0));
    // A failed step drops the ids read so far, so no partial order is kept, and resets the
    // statement so it can run again.
    if (rc != SQLITE_DONE) {
        why = query_.error();
        query_.reset();
        ids_.clear();
        throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
    }
    query_.reset();
    dirty_ = false;
    posValid_ = false;
    // A new order gets its four linear scans again.
    posScans_ = 0;
}

void RowOrder::clear()
{
    ids_.clear();
    posById_.clear();
    posValid_ = false;
}

int RowOrder::position(qint64 id)
{
    // Walking the rows asks for the same row or a neighbour of the last one; a few other
    // look-ups are cheaper as a scan than as a hash of every row.
    const int n = int(ids_.size());
    if (!posValid_) {
        // Checks the last position, then the next and the previous one, which covers walking
        // forward and backward.
        for (int p : {posHint_, posHint_ + 1, posHint_ - 1})
            if (p >= 0 && p < n && ids_[p] == id)
                return posHint_ = p;
        // After four scans that missed the hint, every further lookup uses the hash.
        if (posScans_ < 4) {
            ++posScans_;
            const auto it = std::find(ids_.begin(), ids_.end(), id);
            if (it == ids_.end())
                return -1;
            return posHint_ = int(it - ids_.begin());
        }
        posById_.clear();
        posById_.reserve(n);
        for (int i = 0; i < n; ++i)
            posById_.insert(ids_[i], i);
        posValid_ = true;
    }
    return posById_.value(id, -1);
}

void RowOrder::erase(int pos)
{
    ids_.erase(ids_.begin() + pos);
    // Removing an entry shifts every later position, so the hash must be rebuilt; the hint is
    // checked against ids_ before it is used.
    posValid_ = false;
}

} // namespace plat::db
