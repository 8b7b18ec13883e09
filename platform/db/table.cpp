#include <plat/db/table.h>

#include <plat/core/winpath.h>
#include <plat/db/fieldvalue.h>
#include <plat/db/keysearch.h>
#include <plat/db/roworder.h>
#include <plat/db/sqlitestmt.h>
#include <plat/db/tablefile.h>

#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>

#include <algorithm>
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
    mutable QHash<QString, int> fieldCache;  // field name as a program spells it -> position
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
        // Programs name the same few fields once per row: remember each spelling they use.
        const auto known = fieldCache.constFind(name);
        if (known != fieldCache.constEnd())
            return *known;
        const int i = findField(fields, name);
        if (i < 0)
            throw DbError(DbError::NotFound, QStringLiteral("Field '%1' not found.").arg(name));
        fieldCache.insert(name, i);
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
        emit q->stateChanged();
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

Table::Table(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

Table::~Table()
{
    try {
        close();
    } catch (...) {
    }
    d->dropConnection();
}

void Table::setDatabaseName(const QString& alias)
{
    d->checkInactive();
    d->alias = alias;
}

QString Table::databaseName() const { return d->alias; }

void Table::setTableName(const QString& name)
{
    d->checkInactive();
    d->tableName = name;
}

QString Table::tableName() const { return d->tableName; }

QString Table::filePath() const
{
    return d->active ? d->winFile : d->windowsPath();
}

QList<FieldDef>& Table::fieldDefs() { return d->fieldDefs; }
QList<IndexDef>& Table::indexDefs() { return d->indexDefs; }

bool Table::exists() const
{
    try {
        return QFileInfo(hostPath(d->windowsPath())).isFile();
    } catch (const Error&) {
        return false;
    }
}

void Table::createTable()
{
    d->checkInactive();
    tablefile::create(d->windowsPath(), d->fieldDefs, d->indexDefs);
}

void Table::open()
{
    if (d->active)
        return;
    const QString win = d->windowsPath();
    const QString host = hostPath(win);
    const QString name = d->shortName();
    if (!QFileInfo(host).isFile())
        throw DbError(DbError::NotFound, QStringLiteral("Table does not exist: %1").arg(win));

    d->winFile = win;
    d->setTransactionFile(host);
    d->readOnly = isReadOnly(win);
    d->connName = tablefile::newConnectionName();
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connName);
    d->db.setDatabaseName(host);
    if (d->readOnly)
        d->db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    try {
        if (!d->db.open())
            throw DbError(DbError::General, QStringLiteral("Cannot open %1: %2").arg(win, describeSql(d->db.lastError())));
        const tablefile::Layout layout = tablefile::readLayout(d->db, name);
        d->indexCols = layout.indexCols;
        d->fields = layout.fields;
        d->fieldCache.clear();
        d->indexes = layout.indexes;
        d->primary = layout.primary;
        d->setCurrentIndex(d->indexName);

        const int n = d->fields.size();
        d->prepare(d->qSelect, tablefile::selectRowSql(n));
        if (!d->readOnly) {
            d->prepare(d->qInsert, tablefile::insertRowSql(n));
            d->prepare(d->qUpdate, tablefile::updateRowSql(n));
            d->prepare(d->qDelete, tablefile::deleteRowSql());
        }
    } catch (...) {
        d->dropConnection();
        throw;
    }

    // The open table's own definitions replace what the component held.
    d->fieldDefs = d->fields;
    d->indexDefs = d->indexes;
    d->active = true;
    d->cache.clear();
    d->forgetFound();
    d->order.markDirty();
    d->curId = -1;
    d->isModified = false;
    d->buffer.clear();
    // The order is read when rows are first counted or walked: a program that switches the
    // index right after opening then reads it once, not twice.
    d->order.clear();
    d->knownRows = -1;
    d->curId = d->firstMatch(keysearch::Match::All, {}, {});
    d->bof = true;
    d->eof = d->curId < 0;
    d->setState(State::Browse);
    emit layoutReset();
    emit currentChanged();
}

void Table::close()
{
    if (!d->active)
        return;
    if (d->state == State::Edit || d->state == State::Insert) {
        d->buffer.clear();
        d->isModified = false;
    }
    QString failure;
    try {
        d->commitPending();
    } catch (const Error& e) {
        failure = e.message();
        d->rollbackPending();
    }
    d->dropConnection();
    d->active = false;
    d->order.clear();
    d->knownRows = -1;
    d->cache.clear();
    d->forgetFound();
    d->curId = -1;
    d->bof = d->eof = true;
    d->setState(State::Inactive);
    emit layoutReset();
    emit currentChanged();
    if (!failure.isEmpty())
        throw DbError(DbError::General, failure);
}

bool Table::active() const { return d->active; }
bool Table::readOnly() const { return d->readOnly; }

QList<FieldDef> Table::fields() const { return d->fields; }

void Table::setIndexName(const QString& name)
{
    if (!d->active) {
        d->indexName = name;
        return;
    }
    d->checkBrowseMode();
    d->setCurrentIndex(name);
    d->indexName = name;
    emit layoutReset();
    emit currentChanged();
}

QString Table::indexName() const { return d->indexName; }

int Table::recordCount()
{
    d->checkActive();
    return d->rowCount();
}

bool Table::isEmpty()
{
    return recordCount() == 0;
}

void Table::first()
{
    d->checkBrowseMode();
    d->ensureOrder();
    d->curId = d->order.empty() ? -1 : d->order.front();
    d->bof = true;
    d->eof = d->order.empty();
    emit currentChanged();
}

void Table::last()
{
    d->checkBrowseMode();
    d->ensureOrder();
    d->curId = d->order.empty() ? -1 : d->order.back();
    d->eof = true;
    d->bof = d->order.empty();
    emit currentChanged();
}

void Table::next()
{
    d->checkBrowseMode();
    const int n = d->count();
    const int pos = d->curId >= 0 ? d->position(d->curId) : -1;
    if (pos < 0 || pos + 1 >= n) {
        d->eof = true;
        if (n == 0)
            d->bof = true;
        emit currentChanged();
        return;
    }
    d->curId = d->order.at(pos + 1);
    d->bof = d->eof = false;
    emit currentChanged();
}

void Table::prior()
{
    d->checkBrowseMode();
    const int n = d->count();
    const int pos = d->curId >= 0 ? d->position(d->curId) : -1;
    if (pos <= 0) {
        d->bof = true;
        if (n == 0)
            d->eof = true;
        emit currentChanged();
        return;
    }
    d->curId = d->order.at(pos - 1);
    d->bof = d->eof = false;
    emit currentChanged();
}

bool Table::eof() const { return !d->active || d->eof; }
bool Table::bof() const { return !d->active || d->bof; }

int Table::recNo() const
{
    if (!d->active)
        return -1;
    if (d->state == State::Insert)
        return insertRow();
    return d->curId >= 0 ? d->position(d->curId) : -1;
}

void Table::moveTo(int row)
{
    d->checkBrowseMode();
    const int n = d->count();
    if (n == 0)
        return;
    row = std::clamp(row, 0, n - 1);
    d->curId = d->order.at(row);
    d->bof = d->eof = false;
    emit currentChanged();
}

QVariant Table::value(const QString& field) const
{
    const int i = d->fieldIndex(field);
    if (d->state == State::Edit || d->state == State::Insert)
        return d->buffer.value(i);
    if (d->curId < 0)
        return QVariant();
    return d->fieldValue(d->curId, i);
}

QString Table::asString(const QString& field) const
{
    return displayText(value(field));
}

QString Table::textValue(const QString& field) const
{
    return requiredText(value(field));
}

int Table::asInteger(const QString& field) const
{
    return integerValue(value(field));
}

bool Table::asBoolean(const QString& field) const
{
    return booleanValue(value(field));
}

bool Table::isNull(const QString& field) const
{
    return value(field).isNull();
}

void Table::setValue(const QString& field, const QVariant& v)
{
    const int i = d->fieldIndex(field);
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode."));
    d->buffer[i] = storedValue(d->fields[i], v);
    d->isModified = true;
    emit currentChanged();
}

State Table::state() const { return d->state; }

void Table::append()
{
    d->checkBrowseMode();
    d->checkCanModify();
    d->insertReturnId = d->curId;
    d->insertAtEnd = true;
    d->insertPos = -1;
    d->buffer = d->blankRecord();
    d->isModified = false;
    d->setState(State::Insert);
    emit layoutReset();
    emit currentChanged();
}

void Table::insert()
{
    d->checkBrowseMode();
    d->checkCanModify();
    d->insertReturnId = d->curId;
    d->insertAtEnd = false;
    d->insertPos = std::max(0, d->curId >= 0 ? d->position(d->curId) : 0);
    d->buffer = d->blankRecord();
    d->isModified = false;
    d->setState(State::Insert);
    emit layoutReset();
    emit currentChanged();
}

void Table::edit()
{
    d->checkActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    d->checkCanModify();
    if (d->curId < 0 && d->count() == 0) {
        append();
        return;
    }
    d->buffer = d->record(d->curId);
    d->isModified = false;
    d->setState(State::Edit);
    emit currentChanged();
}

void Table::post()
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode."));
    d->checkCanModify();
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].required && d->buffer[i].isNull())
            throw DbError(DbError::RequiredField, QStringLiteral("Field '%1' must have a value.").arg(d->fields[i].name));

    const bool inserting = d->state == State::Insert;
    // Only a change of an ordering field moves an edited row.
    bool reordered = true;
    if (!inserting) {
        const Record old = d->record(d->curId);
        reordered = false;
        for (int idx : {d->current, d->primary})
            if (idx >= 0)
                for (int c : d->indexCols[idx])
                    if (old[c] != d->buffer[c])
                        reordered = true;
    }
    Statement& qry = inserting ? d->qInsert : d->qUpdate;
    for (int i = 0; i < d->fields.size(); ++i)
        bindValue(qry, i, d->fields[i], d->buffer[i]);
    if (!inserting)
        qry.bindId(d->fields.size(), d->curId);
    d->beginTxn();
    if (qry.step() != SQLITE_DONE) {
        const int code = qry.extendedCode();
        const QString why = qry.error();
        qry.reset();
        if (isKeyViolation(code))
            throw DbError(DbError::KeyViolation, QStringLiteral("Key violation."));
        throw DbError(DbError::General, QStringLiteral("Cannot save the record in %1: %2").arg(d->winFile, why));
    }
    if (inserting) {
        d->curId = sqlite3_last_insert_rowid(qry.db());
        if (d->knownRows >= 0)
            ++d->knownRows;
    }
    qry.reset();
    d->cache.insert(d->curId, d->buffer);
    d->forgetFound();
    if (reordered)
        d->order.markDirty();
    d->buffer.clear();
    d->isModified = false;
    d->bof = d->eof = false;
    d->setState(State::Browse);
    if (reordered)
        emit layoutReset();
    emit currentChanged();
}

void Table::cancel()
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    const bool inserting = d->state == State::Insert;
    if (inserting)
        d->curId = d->insertReturnId;
    d->buffer.clear();
    d->isModified = false;
    d->setState(State::Browse);
    if (inserting)
        emit layoutReset();
    emit currentChanged();
}

void Table::deleteRecord()
{
    d->checkActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    d->checkCanModify();
    if (d->curId < 0)
        throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on an empty dataset."));
    const int pos = d->position(d->curId);
    d->beginTxn();
    d->qDelete.bindId(0, d->curId);
    if (d->qDelete.step() != SQLITE_DONE) {
        const QString why = d->qDelete.error();
        d->qDelete.reset();
        throw DbError(DbError::General, QStringLiteral("Cannot delete the record in %1: %2").arg(d->winFile, why));
    }
    d->qDelete.reset();
    d->cache.remove(d->curId);
    d->forgetFound();
    if (d->knownRows > 0)
        --d->knownRows;
    // The others keep their order.
    if (pos >= 0)
        d->order.erase(pos);
    if (d->order.empty()) {
        d->curId = -1;
        d->bof = d->eof = true;
    } else {
        d->curId = d->order.at(std::min(std::max(pos, 0), d->order.size() - 1));
        d->bof = d->eof = false;
    }
    emit layoutReset();
    emit currentChanged();
}

void Table::refresh()
{
    d->checkBrowseMode();
    d->cache.clear();
    d->forgetFound();
    d->order.markDirty();
    d->ensureOrder();
    emit layoutReset();
    emit currentChanged();
}

bool Table::findKey(const QVariantList& keys)
{
    d->checkBrowseMode();
    const QList<int> cols = keysearch::keyColumns(d->current, d->indexCols, keys.size(), d->tableName);
    const qint64 id = d->firstMatch(keysearch::Match::Equal, cols, keys);
    if (id < 0)
        return false;
    d->curId = id;
    d->bof = d->eof = false;
    emit currentChanged();
    return true;
}

void Table::findNearest(const QVariantList& keys)
{
    d->checkBrowseMode();
    const QList<int> cols = keysearch::keyColumns(d->current, d->indexCols, keys.size(), d->tableName);
    qint64 id = d->firstMatch(keysearch::Match::AtLeast, cols, keys);
    if (id < 0)
        id = d->firstMatch(keysearch::Match::All, {}, {}, true);
    if (id < 0)
        return;
    d->curId = id;
    d->bof = d->eof = false;
    emit currentChanged();
}

bool Table::modified() const { return d->isModified; }

bool Table::canModify() const { return d->active && !d->readOnly; }

int Table::insertRow() const
{
    if (!d->active || d->state != State::Insert)
        return -1;
    return d->insertAtEnd ? d->count() : std::min(d->insertPos, d->count());
}

QVariantList Table::recordAt(int row) const
{
    const qint64 id = recordIdAt(row);
    if (id < 0)
        return {};
    const Record r = d->record(id);
    return QVariantList(r.begin(), r.end());
}

qint64 Table::recordId() const
{
    return d->active && d->state != State::Insert ? d->curId : -1;
}

qint64 Table::recordIdAt(int row) const
{
    if (!d->active || row < 0 || row >= d->count())
        return -1;
    return d->order.at(row);
}

bool Table::gotoRecordId(qint64 id)
{
    d->checkBrowseMode();
    if (id < 0 || d->position(id) < 0)
        return false;
    d->curId = id;
    d->bof = d->eof = false;
    emit currentChanged();
    return true;
}

} // namespace plat::db
