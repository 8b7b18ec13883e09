// A table cursor: opening and closing a table file, walking its rows in the current index order,
// reading values and searching by key. Editing is in tableedit.cpp.
#include <plat/db/tableimpl.h>

#include <plat/core/commitpoint.h>

#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace plat::db {

namespace {

// The cursors whose controls are disabled, told at every commit point what they hold back.
QList<Table*>& quietCursors()
{
    // One list for every Table, shared through sendAllWaitingSignals at commit points.
    static QList<Table*> list;
    return list;
}

} // namespace

void Table::sendAllWaitingSignals()
{
    // A receiver may close or destroy a cursor: each is looked up again before it is told.
    const QList<Table*> cursors = quietCursors();
    for (Table* t : cursors)
        if (quietCursors().contains(t))
            t->d->sendWaitingSignals();
}

Table::Table(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

// The destructor must not throw, so a failed close is swallowed; the connection is dropped and the
// cursor leaves the quiet list in every case.
Table::~Table()
{
    try {
        close();
    } catch (...) {
    }
    d->dropConnection();
    quietCursors().removeAll(this);
}

void Table::disableControls()
{
    // Disabling nests: two calls need two enableControls; only the first adds the cursor to the
    // list and registers the commit hook.
    if (d->controlsDisabled++ == 0) {
        quietCursors().append(this);
        registerCommitHook(&sendAllWaitingSignals);
    }
}

void Table::enableControls()
{
    // An extra enable at zero is ignored, and only the last enable sends the signals held back.
    if (d->controlsDisabled == 0 || --d->controlsDisabled > 0)
        return;
    quietCursors().removeAll(this);
    d->sendWaitingSignals();
}

void Table::setDatabaseName(const QString& alias)
{
    // The alias and table name can only change while the table is closed.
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
    // When open this is the path actually opened; when closed it is derived again from the alias
    // and name.
    return d->active ? d->winFile : d->windowsPath();
}

QList<FieldDef>& Table::fieldDefs() { return d->fieldDefs; }
QList<IndexDef>& Table::indexDefs() { return d->indexDefs; }

bool Table::exists() const
{
    try {
        // A path that hostPath cannot map makes exists report false instead of throwing.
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
    // Opening an open table does nothing; it neither rereads the layout nor moves the cursor.
    if (d->active)
        return;
    const QString win = d->windowsPath();
    const QString host = hostPath(win);
    const QString name = d->shortName();
    // The file is checked before any connection is registered, so a missing table leaves nothing
    // to drop.
    if (!QFileInfo(host).isFile())
        throw DbError(DbError::NotFound, QStringLiteral("Table does not exist: %1").arg(win));

    d->winFile = win;
    d->setTransactionFile(host);
    d->readOnly = isReadOnly(win);
    // Each open registers a connection under a fresh name, so every cursor has its own
    // QSqlDatabase.
    d->connName = tablefile::newConnectionName();
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connName);
    d->db.setDatabaseName(host);
    // A read-only file opens with SQLite's read-only flag, and the insert, update and delete
    // statements are then never prepared.
    if (d->readOnly)
        d->db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // Any failure drops the connection and rethrows, leaving the table closed and its definitions
    // unchanged.
    try {
        if (!d->db.open())
            throw DbError(DbError::General, QStringLiteral("Cannot open %1: %2").arg(win, describeSql(d->db.lastError())));
        const tablefile::Layout layout = tablefile::readLayout(d->db, name);
        d->indexCols = layout.indexCols;
        d->fields = layout.fields;
        d->fieldCache.clear();
        d->indexes = layout.indexes;
        d->primary = layout.primary;
        // The index name chosen while closed takes effect here.
        d->setCurrentIndex(d->indexName);

        const int n = d->fields.size();
        d->prepare(d->qSelect, tablefile::selectRowSql(n));
        if (!d->readOnly) {
            // A batch of posts stays in memory until its commit point while it changes up to 64 MB
            // of pages (16,384 pages of 4 KB): once they outgrow the page cache SQLite would
            // otherwise write them out in the middle of the transaction, with a sync of the
            // journal (and its folder) first. A larger batch spills, so memory stays bounded.
            QSqlQuery(d->db).exec(QStringLiteral("PRAGMA cache_spill = 16384"));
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
    // Rows are counted again later rather than carried over from an earlier open.
    d->knownRows = -1;
    // The first row is found by a direct search, without building the order; bof is set, and eof
    // too when no row exists.
    d->curId = d->firstMatch(keysearch::Match::All, {}, {});
    d->bof = true;
    d->eof = d->curId < 0;
    d->setState(State::Browse);
    d->notifyLayout();
    d->notifyCurrent();
}

void Table::close()
{
    if (!d->active)
        return;
    // A pending edit or insert is discarded, not posted.
    if (d->state == State::Edit || d->state == State::Insert) {
        d->buffer.clear();
        d->isModified = false;
    }
    QString failure;
    try {
        // A failed commit is rolled back and its message kept; the table still closes fully, and
        // the error is thrown only at the end.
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
    d->notifyLayout();
    d->notifyCurrent();
    if (!failure.isEmpty())
        throw DbError(DbError::General, failure);
}

bool Table::active() const { return d->active; }
bool Table::readOnly() const { return d->readOnly; }

QList<FieldDef> Table::fields() const { return d->fields; }

void Table::setIndexName(const QString& name)
{
    // While closed, only the name is stored; open applies it.
    if (!d->active) {
        d->indexName = name;
        return;
    }
    // Switching the index on an open table requires browse mode, then re-sorts and notifies.
    d->checkBrowseMode();
    d->setCurrentIndex(name);
    d->indexName = name;
    d->notifyLayout();
    d->notifyCurrent();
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
    // Moving needs the full order, which ensureOrder builds on first use.
    d->curId = d->order.empty() ? -1 : d->order.front();
    d->bof = true;
    d->eof = d->order.empty();
    d->notifyCurrent();
}

void Table::last()
{
    d->checkBrowseMode();
    d->ensureOrder();
    d->curId = d->order.empty() ? -1 : d->order.back();
    // last stands on the final row with eof set: with 3 rows it shows the third, eof true and bof
    // false.
    d->eof = true;
    d->bof = d->order.empty();
    d->notifyCurrent();
}

void Table::next()
{
    d->checkBrowseMode();
    const int n = d->count();
    // The current row's place in the order, or -1 when there is none.
    const int pos = d->curId >= 0 ? d->position(d->curId) : -1;
    // Past the end, the cursor stays where it is and eof is set; an empty table sets bof as well.
    if (pos < 0 || pos + 1 >= n) {
        d->eof = true;
        if (n == 0)
            d->bof = true;
        d->notifyCurrent();
        return;
    }
    d->curId = d->order.at(pos + 1);
    d->bof = d->eof = false;
    d->notifyCurrent();
}

void Table::prior()
{
    d->checkBrowseMode();
    const int n = d->count();
    const int pos = d->curId >= 0 ? d->position(d->curId) : -1;
    // At the first row, or with no current row, only bof is set and the cursor stays.
    if (pos <= 0) {
        d->bof = true;
        if (n == 0)
            d->eof = true;
        d->notifyCurrent();
        return;
    }
    d->curId = d->order.at(pos - 1);
    d->bof = d->eof = false;
    d->notifyCurrent();
}

// A closed table reports both bof and eof.
bool Table::eof() const { return !d->active || d->eof; }
bool Table::bof() const { return !d->active || d->bof; }

int Table::recNo() const
{
    if (!d->active)
        return -1;
    // During an insert the position comes from insertRow, not from an id.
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
    // Out-of-range rows are clamped: with 5 rows, 9 goes to 4 and -2 to 0.
    row = std::clamp(row, 0, n - 1);
    d->curId = d->order.at(row);
    d->bof = d->eof = false;
    d->notifyCurrent();
}

QVariant Table::value(const QString& field) const
{
    const int i = d->fieldIndex(field);
    // While editing, values come from the buffer; an index past its end reads as invalid.
    if (d->state == State::Edit || d->state == State::Insert)
        return d->buffer.value(i);
    // With no current row every field reads as NULL.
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

void Table::refresh()
{
    d->checkBrowseMode();
    // Refresh drops the cached rows and the last search, rebuilds the order, and notifies; the
    // current id is kept.
    d->cache.clear();
    d->forgetFound();
    d->order.markDirty();
    d->ensureOrder();
    d->notifyLayout();
    d->notifyCurrent();
}

bool Table::findKey(const QVariantList& keys)
{
    d->checkBrowseMode();
    // keyColumns picks the current index's columns for as many keys as were given.
    const QList<int> cols = keysearch::keyColumns(d->current, d->indexCols, keys.size(), d->tableName);
    const qint64 id = d->firstMatch(keysearch::Match::Equal, cols, keys);
    // A failed search leaves the position unchanged.
    if (id < 0)
        return false;
    d->curId = id;
    d->bof = d->eof = false;
    d->notifyCurrent();
    return true;
}

void Table::findNearest(const QVariantList& keys)
{
    d->checkBrowseMode();
    const QList<int> cols = keysearch::keyColumns(d->current, d->indexCols, keys.size(), d->tableName);
    qint64 id = d->firstMatch(keysearch::Match::AtLeast, cols, keys);
    // When no row is at or after the keys, a second search over all rows is tried; if it finds
    // nothing too, the cursor stays put.
    if (id < 0)
        id = d->firstMatch(keysearch::Match::All, {}, {}, true);
    if (id < 0)
        return;
    d->curId = id;
    d->bof = d->eof = false;
    d->notifyCurrent();
}

QVariantList Table::recordAt(int row) const
{
    const qint64 id = recordIdAt(row);
    if (id < 0)
        return {};
    // A row outside the order gives an empty list.
    const Record r = d->record(id);
    return QVariantList(r.begin(), r.end());
}

qint64 Table::recordId() const
{
    // A row being inserted has no id yet, so -1 is returned.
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
    // Only an id present in the current order can be reached; otherwise the position is unchanged
    // and false is returned.
    if (id < 0 || d->position(id) < 0)
        return false;
    d->curId = id;
    d->bof = d->eof = false;
    d->notifyCurrent();
    return true;
}

} // namespace plat::db
