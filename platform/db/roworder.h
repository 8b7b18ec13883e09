#pragma once
// The row order of an open table under its current index: the ids of every row in that order,
// read in one statement when first needed after a change, and the position of a row in it.
//
// The order is the index's fields, then the primary key's (which breaks ties), then the row id;
// a case-insensitive index compares text without regard to ASCII case.
#include <plat/db/sqlitestmt.h>
#include <plat/db/tabledef.h>

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace plat::db {

// The ORDER BY term of one field: its column, compared without regard to case when asked.
QString orderTerm(const QList<FieldDef>& fields, int field, bool caseInsensitive);

class RowOrder {
public:
    // Orders by index `current` (-1: the order of entry) then by the primary index `primary`;
    // the order must be read again.
    void setIndex(const QList<FieldDef>& fields, const QList<IndexDef>& indexes,
                  const QList<QList<int>>& indexCols, int current, int primary);
    // The ORDER BY clause, ascending and descending.
    const QString& ascending() const { return asc_; }
    const QString& descending() const { return desc_; }

    // Rows were added or keys changed: read the order again before it is next used.
    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Reads the order through the connection; throws DbError ("Cannot read <winFile>: …").
    void read(sqlite3* db, const QString& winFile);
    // Forgets the rows and the statement (the table closes).
    void clear();
    void finalize() { query_.finalize(); }

    int size() const { return int(ids_.size()); }
    bool empty() const { return ids_.empty(); }
    qint64 at(int pos) const { return ids_[size_t(pos)]; }
    qint64 front() const { return ids_.front(); }
    qint64 back() const { return ids_.back(); }
    // Position of a row; -1 when it is not in the order as last read.
    int position(qint64 id);
    // A row deleted at `pos`: the others keep their order.
    void erase(int pos);

private:
    QString asc_, desc_;
    Statement query_;
    std::vector<qint64> ids_;      // row ids in the current order
    QHash<qint64, int> posById_;   // built on demand
    bool posValid_ = false;
    int posHint_ = -1;             // position last found; checked before it is trusted
    int posScans_ = 0;             // linear searches since the order was read
    bool dirty_ = true;
};

} // namespace plat::db
