#pragma once
// Key search on the current index of an open table: the rows whose first key fields equal given
// values (FindKey), or reach them in index order (FindNearest), and the first such row in an
// order. Values are bound, never pasted into the statement.
#include <plat/db/sqlitestmt.h>
#include <plat/db/tabledef.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace plat::db::keysearch {

enum class Match {
    All,      // every row
    Equal,    // the first key fields equal the keys (blank equals blank)
    AtLeast,  // the key is >= the keys in index order (blank sorts first)
};

// The columns the keys are compared with: the first keyCount fields of the current index.
// Throws DbError, naming the table, when there is no index or the number of keys does not fit it.
QList<int> keyColumns(int current, const QList<QList<int>>& indexCols, int keyCount, const QString& tableName);

// A WHERE condition on the key columns `cols`, for keys of which those marked in `blank` are
// blank: its text, and for each parameter the position of the key it takes.
struct Where {
    QString sql;              // empty: every row
    QList<int> bindKeys;
};
Where where(Match match, const QList<FieldDef>& fields, const QList<int>& cols, const QList<bool>& blank,
            bool caseInsensitive);

// Runs the searches of one open table in the order of its current index. A program searches
// thousands of times in the same few ways, so each statement is prepared once and kept until the
// index changes or the table closes (finalize()).
class Searcher {
public:
    // The first row in the index order (`orderBy`, ascending or descending as `descending` says)
    // that meets the match on the keys: its row id, and the stored values of the key columns in
    // `keyValues` when given (read from the index alone); -1 when there is none. Keys follow the
    // value rules of their fields (ConvertError for text of the wrong kind). Throws DbError
    // ("Cannot search <winFile>: …").
    qint64 firstMatch(sqlite3* db, const QList<FieldDef>& fields, Match match, const QList<int>& cols,
                      const QVariantList& keys, bool caseInsensitive, const QString& orderBy, bool descending,
                      const QString& winFile, QVector<QVariant>* keyValues = nullptr);
    void finalize()
    {
        statements_.clear();
        last_ = nullptr;
        lastShape_.clear();
    }

private:
    struct Prepared {
        Statement statement;
        QList<int> bindKeys;
    };
    QHash<QByteArray, std::shared_ptr<Prepared>> statements_;
    // The statement of the last search and its shape: a search row after row takes the same one
    // again, and comparing a few bytes costs much less than hashing them.
    Prepared* last_ = nullptr;
    QByteArray lastShape_;
};

} // namespace plat::db::keysearch
