/*
 * Implements SqlQuery, which runs its SQL on an SqlDatabase and copies the whole result set into
 * memory. When the query is asked to be live, it also lets rows be edited or appended and posted
 * back as UPDATE or INSERT statements; this needs a statement that reads plain columns of one
 * table whose primary key is in the result. open and execSql first close the query and then send
 * the statement through Impl::run, which asks the statement hook, lets the database prepare, and
 * retries once after a lost connection. Edits are held in buffer and modified beside rows and cur.
 * post builds its statement from the fields that changed and reuses the last text when the shape
 * repeats.
 */
#include <plat/db/sqldb.h>

#include <plat/core/delphi.h>
#include <plat/db/mysqlstmt.h>
#include <plat/db/sqldetail.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace plat::db {

using detail::askStatementHook;
using detail::nullText;
using detail::sqlError;
using detail::StatementResult;

namespace {

// Backquotes inside a name are doubled: a`b becomes `a``b`.
QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// The table of a statement the engine could keep live: one table, plain columns, an optional
// WHERE and ORDER BY; no joins, grouping, DISTINCT or UNION.
QString singleTableOf(const QString& sql)
{
    // Group 1 is the column list, 2 the table name (optionally backquoted), 3 the WHERE part and 4
    // the ORDER BY part. Example: "select id, name from people where id=1" gives people.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+`?([A-Za-z_][A-Za-z0-9_$]*)`?)"
                       R"((\s+where\b.*?)?(\s+order\s+by\b.*?)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    // Each comma-separated piece must be * or one identifier, so "count(*)", "a+b" or "x as y"
    // make the result read-only.
    static const QRegularExpression column(QStringLiteral(R"(^\s*(\*|`?[A-Za-z_][A-Za-z0-9_$]*`?)\s*$)"));
    for (const QString& c : m.captured(1).split(QLatin1Char(',')))
        if (!column.match(c).hasMatch())
            return {};
    static const QRegularExpression barred(QStringLiteral(R"(\b(join|group|union|having|distinct|limit)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A barred word in the column list or the WHERE part also yields an empty name.
    if (barred.match(m.captured(3)).hasMatch() || barred.match(m.captured(1)).hasMatch())
        return {};
    return m.captured(2);
}

// Runs a statement without values as its text and reads what it gave back.
bool runText(const QSqlDatabase& link, const QString& text, StatementResult& result, QSqlError& error)
{
    QSqlQuery q(link);
    // Forward-only spares Qt from keeping rows for backward scrolling, since each row is copied
    // out once.
    q.setForwardOnly(true);
    if (!q.exec(text)) {
        error = q.lastError();
        return false;
    }
    // For a SELECT the names and every row are copied; otherwise only the affected count and the
    // insert id are kept.
    result.select = q.isSelect();
    if (result.select) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            result.fields.append(rec.fieldName(i));
        while (q.next()) {
            QVariantList row;
            row.reserve(result.fields.size());
            for (int i = 0; i < result.fields.size(); ++i)
                row.append(q.value(i));
            result.rows.append(row);
        }
    } else {
        result.affected = q.numRowsAffected();
        result.insertId = q.lastInsertId();
    }
    return true;
}

// The value set on a field is the one the row holds: both NULL, or equal values.
bool sameValue(const QVariant& set, const QVariant& held)
{
    // One NULL and one value differ, and two NULLs match. Example: set NULL against held 0 counts
    // as a change.
    if (set.isNull() || held.isNull())
        return set.isNull() == held.isNull();
    return set == held;
}

} // namespace

struct SqlQuery::Impl {
    SqlDatabase* db = nullptr;
    bool requestLive = false;
    QString sql;
    QVariantList params;

    // The in-memory result: cur indexes rows, and is -1 when there is no row.
    bool active = false;
    QStringList fields;
    QList<QVariantList> rows;
    int cur = -1;
    bool eof = true;

    // Live state, filled only by makeLive: keyIdx holds the result positions of the primary key
    // columns.
    bool live = false;
    SqlTableInfo table;
    QList<int> keyIdx;
    QList<const SqlColumn*> columnOf;   // per result field: its column of the table, or null

    // The edit buffer holds one value per result field, and modified marks those that setValue or
    // setNull touched.
    State state = State::Inactive;
    QVariantList buffer;
    QList<bool> modified;

    // These caches survive resetResult, so reopening the same statement skips the regex and
    // reposting the same shape skips rebuilding the text.
    QString tableOfSql, tableOfName;   // the last statement opened, and its table for the live rule
    struct {
        State state = State::Inactive;
        QString table;
        QStringList cols, keys;
        QString text;
    } posted;                          // the last post's statement and its shape

    // Names match without regard to case; the exact spelling, the usual one, is tried first.
    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i] == name)
                return i;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        // An unknown name throws even when no row is current.
        throw DbError(DbError::NotFound, QStringLiteral("Field '%1' not found").arg(name));
    }

    const QVariantList* current() const
    {
        // While editing or inserting, the buffer is the current row; otherwise it is the row at
        // cur, and null when there is none.
        if (state == State::Edit || state == State::Insert)
            return &buffer;
        if (cur >= 0 && cur < rows.size())
            return &rows[cur];
        return nullptr;
    }

    // Runs a statement: one with values as a prepared statement with the values bound, one
    // without as its text.
    StatementResult run(const QString& text, const QVariantList& values)
    {
        // The connection is checked before the hook is asked, so a closed database fails without
        // consulting it.
        if (!db || !db->connected())
            throw DbError(DbError::General, QStringLiteral("Database not connected"));
        askStatementHook();
        db->beforeStatement();
        // The loop runs at most twice: the second attempt exists only for the lost-server case
        // below.
        for (int attempt = 0;; ++attempt) {
            StatementResult result;
            QSqlError error;
            const bool ran = values.isEmpty()
                                 ? runText(db->handle(), text, result, error)
                                 : db->preparedStatements().run(db->handle(), text, values, result, error);
            if (ran)
                return result;
            // The database hears of every failure, including the one that leads to the retry.
            db->statementFailed(error);
            // Server gone before the statement was sent (2006): connect again and send it once more.
            if (attempt == 0 && error.nativeErrorCode() == QLatin1String("2006")) {
                db->beforeStatement();
                continue;
            }
            throw sqlError(error);
        }
    }

    void resetResult()
    {
        // sql, params and the caches are kept, so the same statement can be opened again.
        active = false;
        fields.clear();
        rows.clear();
        cur = -1;
        eof = true;
        live = false;
        table = {};
        keyIdx.clear();
        columnOf.clear();
        state = State::Inactive;
        buffer.clear();
        modified.clear();
    }

    // The statement that posts the edit buffer: an UPDATE of the row by its key columns, or an
    // INSERT, naming the columns that were set. It is kept for the next post of the same shape,
    // as a batch posts the same shape row after row.
    const QString& postStatement(const QStringList& cols, const QStringList& keys)
    {
        // Example: posting edits to name and city of table t again reuses the text built for the
        // previous post.
        if (posted.state == state && posted.table == table.name && posted.cols == cols && posted.keys == keys)
            return posted.text;
        QStringList quoted;
        for (const QString& c : cols)
            quoted.append(quoteIdent(c) + (state == State::Edit ? QStringLiteral("=?") : QString()));
        if (state == State::Edit) {
            QStringList where;
            for (const QString& k : keys)
                where.append(quoteIdent(k) + QStringLiteral("=?"));
            // Example: UPDATE `t` SET `a`=?,`b`=? WHERE `id`=?.
            posted.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(quoteIdent(table.name), quoted.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
        } else {
            // Example: INSERT INTO `t` (`a`,`b`) VALUES (?,?).
            posted.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteIdent(table.name), quoted.join(QLatin1Char(',')),
                                   QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        }
        posted.state = state;
        posted.table = table.name;
        posted.cols = cols;
        posted.keys = keys;
        return posted.text;
    }

    void makeLive()
    {
        // The statement's table, found again only when the statement changed.
        if (sql != tableOfSql) {
            tableOfName = singleTableOf(sql);
            tableOfSql = sql;
        }
        const QString& name = tableOfName;
        // A statement outside the single-table rule leaves the query open but read-only.
        if (name.isEmpty())
            return;
        try {
            table = db->tableInfo(name);
        } catch (const DbError&) {
            return;
        }
        // Without a primary key an UPDATE could not find its row, so the query stays read-only.
        if (table.primaryKey.isEmpty())
            return;
        QList<int> keys;
        for (const QString& k : table.primaryKey) {
            // The result names a column as the statement spelled it ("ID_CHURCH" for id_church).
            const auto at = std::find_if(fields.cbegin(), fields.cend(), [&](const QString& f) {
                return f.compare(k, Qt::CaseInsensitive) == 0;
            });
            // Every key column must be in the result, since post reads the key values from the
            // row.
            if (at == fields.cend())
                return;
            keys.append(int(at - fields.cbegin()));
        }
        for (const QString& f : fields)
            columnOf.append(table.column(f));
        keyIdx = keys;
        // live is set only after every check passed, so any early return leaves canModify false.
        live = true;
    }
};

SqlQuery::SqlQuery(SqlDatabase* database) : d(std::make_unique<Impl>())
{
    d->db = database;
}

SqlQuery::~SqlQuery() = default;

void SqlQuery::setDatabase(SqlDatabase* database)
{
    // Closing first drops the old result and any pending edit, so no result outlives its database.
    close();
    d->db = database;
}

SqlDatabase* SqlQuery::database() const { return d->db; }
void SqlQuery::setRequestLive(bool live) { d->requestLive = live; }
bool SqlQuery::requestLive() const { return d->requestLive; }

void SqlQuery::setSql(const QString& text, const QVariantList& params)
{
    // A new statement closes the query; the caller must open it again.
    close();
    d->sql = text;
    d->params = params;
}

void SqlQuery::clearSql()
{
    setSql(QString());
}

QString SqlQuery::sql() const { return d->sql; }
QVariantList SqlQuery::params() const { return d->params; }

void SqlQuery::open()
{
    close();
    if (d->sql.trimmed().isEmpty())
        throw DbError(DbError::General, QStringLiteral("No SQL statement available"));
    StatementResult result = d->run(d->sql, d->params);
    // A statement that gave no result set has already run when this throws, and the query stays
    // closed.
    if (!result.select)
        throw DbError(DbError::General, QStringLiteral("The statement returned no result set"));
    d->fields = std::move(result.fields);
    d->rows = std::move(result.rows);
    d->active = true;
    d->state = State::Browse;
    // cur starts on the first row, or at -1 with eof set when the result is empty.
    d->cur = d->rows.isEmpty() ? -1 : 0;
    d->eof = d->rows.isEmpty();
    // Without requestLive no table lookup is made and the result is read-only.
    if (d->requestLive)
        d->makeLive();
}

int SqlQuery::execSql()
{
    close();
    if (d->sql.trimmed().isEmpty())
        throw DbError(DbError::General, QStringLiteral("No SQL statement available"));
    // A SELECT sent here runs and reports 0 affected rows.
    return d->run(d->sql, d->params).affected;
}

void SqlQuery::close()
{
    d->resetResult();
}

bool SqlQuery::active() const { return d->active; }
bool SqlQuery::canModify() const { return d->active && d->live; }
QString SqlQuery::liveTable() const { return d->live ? d->table.name : QString(); }
int SqlQuery::recordCount() const { return d->rows.size(); }
bool SqlQuery::isEmpty() const { return d->rows.isEmpty(); }

void SqlQuery::first()
{
    // Moving abandons a pending edit or insert without posting it.
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    d->cur = d->rows.isEmpty() ? -1 : 0;
    d->eof = d->rows.isEmpty();
}

void SqlQuery::next()
{
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    // At the last row, next sets eof but leaves cur on that row.
    if (d->cur + 1 < d->rows.size())
        ++d->cur;
    else
        d->eof = true;
}

bool SqlQuery::eof() const { return d->eof; }
int SqlQuery::recNo() const { return d->cur; }
QStringList SqlQuery::fieldNames() const { return d->fields; }

bool SqlQuery::hasField(const QString& field) const
{
    for (const QString& f : d->fields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant SqlQuery::value(const QString& field) const
{
    const int i = d->fieldIndex(field);
    const QVariantList* row = d->current();
    if (!row)
        return {};
    const QVariant& v = (*row)[i];
    // A NULL read from the row comes back as an invalid QVariant; with no current row the result
    // is invalid too.
    return v.isNull() ? QVariant() : v;
}

bool SqlQuery::isNull(const QString& field) const
{
    return value(field).isNull();
}

QString SqlQuery::asString(const QString& field) const
{
    const QVariant v = value(field);
    // NULL reads as an empty string here, whereas textValue throws for it.
    return v.isNull() ? QString() : v.toString();
}

QString SqlQuery::textValue(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        throw ConvertError(QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    return v.toString();
}

qint64 SqlQuery::asInteger(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        throw ConvertError(QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // A string with a decimal point is refused even if it converted: "3" gives 3, "3.0" throws.
    if (!ok || (v.typeId() == QMetaType::QString && v.toString().trimmed().contains(QLatin1Char('.'))))
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

State SqlQuery::state() const { return d->state; }

void SqlQuery::edit()
{
    if (!d->active)
        throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!d->live)
        throw DbError(DbError::ReadOnly, QStringLiteral("Cannot modify a read-only dataset"));
    // Calling edit while already editing keeps the buffer and its changes.
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    // With no current row, edit turns into append.
    if (d->rows.isEmpty() || d->cur < 0) {
        append();
        return;
    }
    d->buffer = d->rows[d->cur];
    // The buffer starts as a copy of the row, with no field marked.
    d->modified = QList<bool>(d->fields.size(), false);
    d->state = State::Edit;
}

void SqlQuery::append()
{
    if (!d->active)
        throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!d->live)
        throw DbError(DbError::ReadOnly, QStringLiteral("Cannot modify a read-only dataset"));
    // Appending discards a pending edit or insert.
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    // Each field of a new row starts as an invalid variant, that is NULL, and unmarked.
    d->buffer = QVariantList(d->fields.size());
    d->modified = QList<bool>(d->fields.size(), false);
    d->state = State::Insert;
}

void SqlQuery::setValue(const QString& field, const QString& text)
{
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode"));
    const int i = d->fieldIndex(field);
    const SqlColumn* c = d->columnOf.value(i);
    if (!c)
        throw DbError(DbError::ReadOnly, QStringLiteral("Field '%1' cannot be modified").arg(d->fields[i]));
    // The column converts the text into the value it stores, and that value is kept in the buffer
    // until post.
    d->buffer[i] = c->fromText(text);
    d->modified[i] = true;
}

void SqlQuery::setNull(const QString& field)
{
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode"));
    const int i = d->fieldIndex(field);
    if (!d->columnOf.value(i))
        throw DbError(DbError::ReadOnly, QStringLiteral("Field '%1' cannot be modified").arg(d->fields[i]));
    // NULL is stored in the form the SQL layer sends, and the field is marked so post writes it.
    d->buffer[i] = nullText();
    d->modified[i] = true;
}

void SqlQuery::post()
{
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode"));
    // An edit writes the fields set to a value other than the row's; when none is, it writes the
    // first field set, so that the row is still found by its key or the post fails.
    QList<int> written;
    // An insert writes every field set; an edit writes only the fields whose value differs from
    // the row as read.
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->modified[i] && (d->state == State::Insert || !sameValue(d->buffer[i], d->rows[d->cur][i])))
            written.append(i);
    if (written.isEmpty() && d->state == State::Edit) {
        const int first = int(d->modified.indexOf(true));
        if (first >= 0)
            written.append(first);
    }
    QStringList cols;
    QVariantList values;
    for (int i : written) {
        cols.append(d->columnOf[i]->name);
        const QVariant& v = d->buffer[i];
        values.append(v.isNull() ? nullText() : v);  // a NULL read back stays NULL
    }
    if (d->state == State::Edit) {
        // Only an edit with nothing set at all returns to browsing without sending a statement.
        if (cols.isEmpty()) {
            d->state = State::Browse;
            return;
        }
        QStringList keys;
        // Key values come from the row as read, not the buffer, so an edit that changes the key
        // still targets the old row; they follow the SET values, matching the placeholders.
        for (int k : d->keyIdx) {
            keys.append(d->fields[k]);
            values.append(d->rows[d->cur][k]);
        }
        // On zero affected rows this throws with the query still in Edit and the buffer kept.
        if (d->run(d->postStatement(cols, keys), values).affected == 0)
            throw DbError(DbError::NotFound,
                          QStringLiteral("Couldn't perform the edit because another user changed the record."));
        d->rows[d->cur] = d->buffer;
    } else {
        const QVariant id = d->run(d->postStatement(cols, {}), values).insertId;
        // Only a single-column key left NULL takes the server's id: a NULL id with insert id 42
        // stores 42 in the new row.
        if (d->keyIdx.size() == 1 && d->buffer[d->keyIdx[0]].isNull() && id.isValid())
            d->buffer[d->keyIdx[0]] = id;
        // The new row goes after the current one; on an empty result cur is -1, so it lands at 0
        // and becomes current.
        d->rows.insert(d->cur + 1, d->buffer);
        d->cur = d->cur + 1;
        d->eof = false;
    }
    d->state = State::Browse;
    d->buffer.clear();
    d->modified.clear();
}

// Cancelling leaves rows untouched; outside an edit it only clears an already empty buffer.
void SqlQuery::cancel()
{
    if (d->state == State::Edit || d->state == State::Insert)
        d->state = State::Browse;
    d->buffer.clear();
    d->modified.clear();
}

} // namespace plat::db
