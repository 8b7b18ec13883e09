#pragma once
// The state of an open table cursor and the helpers its two halves share: table.cpp (opening,
// closing, walking, reading and searching) and tableedit.cpp (the record buffer, posting and
// deleting). Private to those two files.
#include <plat/db/table.h>

#include <plat/core/winpath.h>
#include <plat/db/fieldvalue.h>
#include <plat/db/keysearch.h>
#include <plat/db/roworder.h>
#include <plat/db/sqlitestmt.h>
#include <plat/db/tablefile.h>
#include <plat/db/txnregistry.h>

#include <QHash>
#include <QSqlDatabase>

#include <utility>
#include <vector>

namespace plat::db {

using Record = QVector<QVariant>;

struct Table::Impl : PendingTransaction {
    Table* q = nullptr;

    QString alias;
    QString tableName;
    QString indexName;
    QList<FieldDef> fieldDefs;
    QList<IndexDef> indexDefs;

    // Open state.
    bool active = false;
    bool readOnly = false;
    QString connName;
    QSqlDatabase db;
    QString winFile;
    QList<FieldDef> fields;
    // Field names as the program spelled them, with their positions; each entry keeps its text
    // alive, so a name lying where an entry's text lies is that name.
    struct SpelledField {
        QString name;
        int position;
    };
    mutable std::vector<SpelledField> fieldCache;
    QList<IndexDef> indexes;
    QList<QList<int>> indexCols;   // field positions of each index
    int primary = -1;              // position of the primary index in `indexes`
    int current = -1;              // index the cursor orders by; -1: order of entry

    RowOrder order;
    // Rows in the table as of the order last read, with this cursor's own inserts and deletes
    // since; -1 before the first read. Counting rows after a post then needs no new read.
    int knownRows = -1;
    keysearch::Searcher searcher;
    qint64 curId = -1;
    bool bof = true, eof = true;

    State state = State::Inactive;
    Record buffer;
    bool isModified = false;
    qint64 insertReturnId = -1;    // row to return to when an insert is cancelled
    bool insertAtEnd = true;
    int insertPos = -1;

    // Rows read lately, by id: the grid and the reports ask for the same rows again and again.
    QHash<qint64, Record> cache;
    // The key values of the row the last search found, read from the index: a program that
    // searches row after row mostly reads back only the key it searched for.
    qint64 foundId = -1;
    QList<int> foundCols;
    Record foundValues;
    bool inTxn = false;

    Statement qSelect, qInsert, qUpdate, qDelete;

    QString windowsPath() const { return tablefile::windowsPath(alias, tableName); }
    QString shortName() const { return tablefile::shortName(tableName); }

    // --- transactions --------------------------------------------------------------------
    void commitPending() override
    {
        if (!inTxn)
            return;
        if (!db.commit())
            throw DbError(DbError::General, QStringLiteral("Could not save the changes to %1: %2")
                                                 .arg(winFile, describeSql(db.lastError())));
        inTxn = false;
        withdraw();
    }

    void beginTxn()
    {
        if (inTxn)
            return;
        commitOthersOnFile();
        if (!db.transaction())
            throw DbError(DbError::General, QStringLiteral("Cannot write to %1: %2")
                                                 .arg(winFile, describeSql(db.lastError())));
        inTxn = true;
        enlist();
    }

    void setTransactionFile(const QString& host) { txnFile = host; }

    // Gives up the pending transaction after a failed commit.
    void rollbackPending()
    {
        db.rollback();
        inTxn = false;
        withdraw();
    }

    // --- checks --------------------------------------------------------------------------
    void checkActive() const
    {
        if (!active)
            throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on a closed dataset."));
    }

    void checkInactive() const
    {
        if (active)
            throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on an open dataset."));
    }

    void checkCanModify() const
    {
        checkActive();
        if (readOnly)
            throw DbError(DbError::ReadOnly, QStringLiteral("Cannot modify a read-only table: %1 is read-only.").arg(shortName()));
    }

    int fieldIndex(const QString& name) const
    {
        checkActive();
        // Programs name the same few fields once per row, mostly by the same literal: remember
        // each spelling they use, and know a literal met before by where its text lies.
        for (const SpelledField& k : fieldCache)
            if (k.name.constData() == name.constData() && k.name.size() == name.size())
                return k.position;
        for (const SpelledField& k : fieldCache)
            if (k.name == name)
                return k.position;
        const int i = findField(fields, name);
        if (i < 0)
            throw DbError(DbError::NotFound, QStringLiteral("Field '%1' not found.").arg(name));
        if (fieldCache.size() < 64)
            fieldCache.push_back({name, i});
        return i;
    }

    // --- rows ----------------------------------------------------------------------------
    Record blankRecord() const
    {
        return Record(fields.size());
    }

    Record record(qint64 id) const
    {
        auto it = cache.constFind(id);
        if (it != cache.constEnd())
            return *it;
        Statement& sel = const_cast<Statement&>(qSelect);
        sel.bindId(0, id);
        Record r = blankRecord();
        const int rc = sel.step();
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < fields.size(); ++i)
                r[i] = columnValue(fields[i], sel, i);
        } else if (rc != SQLITE_DONE) {
            const QString why = sel.error();
            sel.reset();
            throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
        }
        sel.reset();
        remember(id, r);
        return r;
    }

    void remember(qint64 id, const Record& r) const
    {
        auto& c = const_cast<QHash<qint64, Record>&>(cache);
        if (c.size() >= 512)
            c.clear();
        c.insert(id, r);
    }

    // --- order ---------------------------------------------------------------------------
    // Reads the order when rows were added or keys changed, after committing what is pending
    // (the read must see it); keeps the current row, or takes the first.
    void ensureOrder()
    {
        if (!order.dirty())
            return;
        commitPending();
        order.read(qSelect.db(), winFile);
        knownRows = order.size();
        if (curId >= 0 && order.position(curId) < 0)
            curId = order.empty() ? -1 : order.front();
        if (curId < 0 && !order.empty() && state != State::Insert)
            curId = order.front();
    }

    int position(qint64 id)
    {
        ensureOrder();
        return order.position(id);
    }

    int count()
    {
        ensureOrder();
        return order.size();
    }

    int rowCount()
    {
        return order.dirty() && knownRows >= 0 ? knownRows : count();
    }

    void setCurrentIndex(const QString& name)
    {
        int idx = -1;
        if (name.isEmpty()) {
            idx = primary;
        } else {
            for (int i = 0; i < indexes.size(); ++i)
                if (!indexes[i].primary && indexes[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    idx = i;
            if (idx < 0)
                throw DbError(DbError::NotFound, QStringLiteral("Index '%1' not found in %2.").arg(name, shortName()));
        }
        current = idx;
        order.setIndex(fields, indexes, indexCols, current, primary);
        searcher.finalize();
    }

    // A stored value of a row: from the key values of the last search, or the row itself.
    QVariant fieldValue(qint64 id, int field) const
    {
        if (id == foundId) {
            const int k = foundCols.indexOf(field);
            if (k >= 0)
                return foundValues[k];
        }
        return record(id).value(field);
    }

    // Rows changed: what the last search read may be out of date.
    void forgetFound() { foundId = -1; }

    // --- key search ----------------------------------------------------------------------
    // The first row in the current order that meets the match; the key values of the row found
    // are kept (see foundId).
    qint64 firstMatch(keysearch::Match match, const QList<int>& cols, const QVariantList& keys, bool descending = false)
    {
        const bool ci = current >= 0 && indexes[current].caseInsensitive;
        Record values;
        const qint64 id = searcher.firstMatch(qSelect.db(), fields, match, cols, keys, ci,
                                              descending ? order.descending() : order.ascending(), descending,
                                              winFile, &values);
        if (id >= 0 && match != keysearch::Match::All) {
            foundId = id;
            foundCols = cols;
            foundValues = values;
        }
        return id;
    }

    // --- state ---------------------------------------------------------------------------
    // Leaving a row or starting another operation posts a changed record and drops an
    // unchanged one.
    void checkBrowseMode()
    {
        checkActive();
        if (state == State::Edit || state == State::Insert) {
            if (isModified)
                q->post();
            else
                q->cancel();
        }
    }

    void setState(State s)
    {
        if (state == s)
            return;
        state = s;
        notifyState();
    }

    // --- the controls' signals -----------------------------------------------------------
    // While controls are disabled a signal waits; each waiting one is sent once, when the last
    // enableControls comes or at a commit point (see sendWaitingSignals).
    int controlsDisabled = 0;
    bool stateWaiting = false, layoutWaiting = false, currentWaiting = false;

    void notifyState()
    {
        if (controlsDisabled)
            stateWaiting = true;
        else
            emit q->stateChanged();
    }

    void notifyLayout()
    {
        if (controlsDisabled)
            layoutWaiting = true;
        else
            emit q->layoutReset();
    }

    void notifyCurrent()
    {
        if (controlsDisabled)
            currentWaiting = true;
        else
            emit q->currentChanged();
    }

    void sendWaitingSignals()
    {
        if (std::exchange(stateWaiting, false))
            emit q->stateChanged();
        if (std::exchange(layoutWaiting, false))
            emit q->layoutReset();
        if (std::exchange(currentWaiting, false))
            emit q->currentChanged();
    }

    // --- connection ----------------------------------------------------------------------
    void resetStatements()
    {
        qSelect.finalize();
        qInsert.finalize();
        qUpdate.finalize();
        qDelete.finalize();
        order.finalize();
        searcher.finalize();
    }

    void dropConnection()
    {
        resetStatements();
        if (db.isValid())
            db.close();
        db = QSqlDatabase();
        if (!connName.isEmpty())
            QSqlDatabase::removeDatabase(connName);
        connName.clear();
    }

    void prepare(Statement& slot, const QString& sql)
    {
        sqlite3* handle = sqliteHandle(db);
        if (!handle)
            throw DbError(DbError::General, QStringLiteral("Cannot use %1: no SQLite connection.").arg(winFile));
        QString why;
        if (!slot.prepare(handle, sql, why))
            throw DbError(DbError::General, QStringLiteral("Cannot use %1: %2").arg(winFile, why));
    }
};

} // namespace plat::db
