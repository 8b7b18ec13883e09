#include <plat/db/sqldb.h>

#include <plat/core/delphi.h>

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace plat::db {

namespace {

QAtomicInt connectionSerial;

// LUMETRA_SQL_LIMITS="connect,read,write" in seconds; anything else leaves the defaults.
SqlLimits limitsFromEnvironment()
{
    SqlLimits l;
    const QStringList parts = qEnvironmentVariable("LUMETRA_SQL_LIMITS").split(QLatin1Char(','));
    if (parts.size() != 3)
        return l;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 1)
            return l;
    }
    return SqlLimits{v[0], v[1], v[2]};
}

struct Limits {
    bool loaded = false;
    SqlLimits value;
};

Limits& limitsState()
{
    static Limits l;
    if (!l.loaded) {
        l.value = limitsFromEnvironment();
        l.loaded = true;
    }
    return l;
}

StatementHook& hookState()
{
    static StatementHook hook;
    return hook;
}

// Asks the statement hook; a refusal fails the statement before anything is sent.
void askHook()
{
    const StatementHook& hook = hookState();
    if (hook && !hook())
        throw DbError(DbError::General, QStringLiteral("Operation aborted"));
}

QString param(const QMap<QString, QString>& params, const QString& key)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

DbError sqlError(const QSqlError& e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (text.isEmpty())
        text = QStringLiteral("General SQL error.");
    // 1062: duplicate entry for a key
    if (e.nativeErrorCode() == QLatin1String("1062"))
        return DbError(DbError::KeyViolation, QStringLiteral("Key violation.\n") + text);
    return DbError(DbError::General, text);
}

// MySQL client errors that mean the connection went away (server gone, lost during a query).
bool connectionLost(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013");
}

SqlColumn::Kind kindOf(const QString& dataType)
{
    const QString t = dataType.toLower();
    static const QStringList text{"char", "varchar", "tinytext", "text", "mediumtext", "longtext"};
    static const QStringList integer{"tinyint", "smallint", "mediumint", "int", "integer", "year"};
    static const QStringList floating{"decimal", "numeric", "float", "double", "real"};
    if (text.contains(t))
        return SqlColumn::Text;
    if (integer.contains(t))
        return SqlColumn::Integer;
    if (t == QLatin1String("bigint"))
        return SqlColumn::BigInteger;
    if (floating.contains(t))
        return SqlColumn::Float;
    return SqlColumn::Other;
}

// The table of a statement the engine could keep live: one table, plain columns, an optional
// WHERE and ORDER BY; no joins, grouping, DISTINCT or UNION.
QString singleTableOf(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+`?([A-Za-z_][A-Za-z0-9_$]*)`?)"
                       R"((\s+where\b.*?)?(\s+order\s+by\b.*?)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    static const QRegularExpression column(QStringLiteral(R"(^\s*(\*|`?[A-Za-z_][A-Za-z0-9_$]*`?)\s*$)"));
    for (const QString& c : m.captured(1).split(QLatin1Char(',')))
        if (!column.match(c).hasMatch())
            return {};
    static const QRegularExpression barred(QStringLiteral(R"(\b(join|group|union|having|distinct|limit)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (barred.match(m.captured(3)).hasMatch() || barred.match(m.captured(1)).hasMatch())
        return {};
    return m.captured(2);
}

// NULL travels as an invalid variant inside this file; see bindable().
QVariant nullText()
{
    return QVariant();
}

// Qt's driver binds a null QString as NULL; here text is always text (a null QString is ''),
// and only an invalid variant is NULL.
QVariant bindable(const QVariant& v)
{
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return s.isNull() ? QVariant(QString(QLatin1String(""))) : v;
    }
    return v;
}

// StrToFloat's rule: blanks around, a sign, digits with one decimal point, an exponent.
bool isFloatText(const QString& s)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return re.match(s).hasMatch();
}

} // namespace

void setSqlLimits(const SqlLimits& limits)
{
    limitsState().value = limits;
}

SqlLimits sqlLimits()
{
    return limitsState().value;
}

void resetSqlLimits()
{
    limitsState().loaded = false;
}

void setStatementHook(StatementHook hook)
{
    hookState() = std::move(hook);
}

const StatementHook& statementHook()
{
    return hookState();
}

const SqlColumn* SqlTableInfo::column(const QString& n) const
{
    for (const SqlColumn& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

struct SqlDatabase::Impl {
    QString alias;
    QString name;
    QString connName;
    bool keep = true;
    bool open = false;
    QHash<QString, SqlTableInfo> tables;
    QElapsedTimer lastUse;
    // Prepared statements by their text, reused while the program is busy (a batch sends the
    // same few statements thousands of times); dropped after an idle spell, when the server
    // may have dropped the connection and the statements with it.
    QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
};

SqlDatabase::SqlDatabase() : d(std::make_unique<Impl>())
{
    d->connName = QStringLiteral("lum_sql_%1").arg(connectionSerial.fetchAndAddOrdered(1) + 1);
}

SqlDatabase::~SqlDatabase()
{
    close();
}

void SqlDatabase::setAliasName(const QString& alias) { d->alias = alias; }
QString SqlDatabase::aliasName() const { return d->alias; }
void SqlDatabase::setDatabaseName(const QString& name) { d->name = name; }
QString SqlDatabase::databaseName() const { return d->name; }
void SqlDatabase::setLoginPrompt(bool) {}
void SqlDatabase::setKeepConnection(bool keep) { d->keep = keep; }
bool SqlDatabase::connected() const { return d->open; }

QSqlDatabase SqlDatabase::handle() const
{
    return QSqlDatabase::database(d->connName, false);
}

void SqlDatabase::open()
{
    if (d->open)
        return;
    const QMap<QString, QString> p = engine::aliasParams(d->alias);
    if (d->alias.trimmed().isEmpty() || p.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("Unknown database: %1").arg(d->alias));
    if (param(p, QStringLiteral("Driver")).compare(QLatin1String("MYSQL"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::General,
                      QStringLiteral("Alias %1 does not name an SQL server database").arg(d->alias));

    askHook();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), d->connName);
        if (!db.isValid()) {
            error = QStringLiteral("The MySQL driver is not available");
        } else {
            db.setHostName(param(p, QStringLiteral("Server")));
            const QString port = param(p, QStringLiteral("Port"));
            db.setPort(port.isEmpty() ? 3306 : port.toInt());
            db.setDatabaseName(param(p, QStringLiteral("Database")));
            db.setUserName(param(p, QStringLiteral("User")));
            db.setPassword(param(p, QStringLiteral("Password")));
            const SqlLimits limits = sqlLimits();
            QString options = QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_RECONNECT=1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                             "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3")
                                  .arg(limits.connectSeconds)
                                  .arg(limits.readSeconds)
                                  .arg(limits.writeSeconds);
            const QString extra = param(p, QStringLiteral("Options"));
            if (!extra.isEmpty())
                options += QLatin1Char(';') + extra;
            db.setConnectOptions(options);
            // DECIMAL values come back as their exact text, not as doubles.
            db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!db.open())
                error = db.lastError().text().trimmed();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(d->connName);
        throw DbError(DbError::General, error.isEmpty() ? QStringLiteral("Cannot connect") : error);
    }
    d->open = true;
    d->tables.clear();
    d->lastUse.start();
}

void SqlDatabase::probeAfterIdle()
{
    if (!d->open)
        return;
    if (d->lastUse.isValid() && d->lastUse.elapsed() < 2000) {
        d->lastUse.restart();
        return;
    }
    d->prepared.clear();
    // The server may have dropped the connection while we were idle. A failed probe marks it
    // closed, and the next call reconnects; the statement that follows is then sent whole. A
    // probe that failed only after waiting out a time bound met a server that does not answer.
    const SqlLimits limits = sqlLimits();
    const qint64 timedOutMs = qint64(std::min(limits.connectSeconds, limits.readSeconds)) * 900;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q(handle());
        QElapsedTimer wait;
        wait.start();
        if (q.exec(QStringLiteral("DO 0")) || !connectionLost(q.lastError()))
            break;
        if (wait.elapsed() >= timedOutMs) {
            d->lastUse.restart();
            throw sqlError(q.lastError());
        }
    }
    d->lastUse.restart();
}

void SqlDatabase::close()
{
    if (!d->open)
        return;
    d->prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(d->connName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connName);
    d->open = false;
    d->tables.clear();
}

std::shared_ptr<QSqlQuery> SqlDatabase::prepared(const QString& text, bool* reused)
{
    auto it = d->prepared.find(text);
    if (it != d->prepared.end()) {
        *reused = true;
        return *it;
    }
    *reused = false;
    auto q = std::make_shared<QSqlQuery>(handle());
    q->setForwardOnly(true);
    if (!q->prepare(text))
        throw sqlError(q->lastError());
    if (d->prepared.size() >= 64)
        d->prepared.clear();
    d->prepared.insert(text, q);
    return q;
}

void SqlDatabase::forgetPrepared()
{
    d->prepared.clear();
}

const SqlTableInfo& SqlDatabase::tableInfo(const QString& table)
{
    auto it = d->tables.constFind(table);
    if (it != d->tables.constEnd())
        return *it;
    if (!d->open)
        throw DbError(DbError::General, QStringLiteral("Database not connected"));
    SqlTableInfo info;
    info.name = table;
    QSqlDatabase db = handle();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_KEY, EXTRA "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
        "ORDER BY ORDINAL_POSITION"));
    q.addBindValue(table);
    if (!q.exec())
        throw sqlError(q.lastError());
    while (q.next()) {
        SqlColumn c;
        c.name = q.value(0).toString();
        c.kind = kindOf(q.value(1).toString());
        c.width = q.value(2).isNull() ? 0 : int(qMin<qlonglong>(q.value(2).toLongLong(), INT_MAX));
        c.primaryKey = q.value(3).toString() == QLatin1String("PRI");
        c.autoIncrement = q.value(4).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
        info.columns.append(c);
    }
    if (info.columns.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("Table '%1' does not exist").arg(table));
    q.finish();
    q.prepare(QStringLiteral(
        "SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_NAME = ? AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX"));
    q.addBindValue(table);
    if (!q.exec())
        throw sqlError(q.lastError());
    while (q.next())
        info.primaryKey.append(q.value(0).toString());
    return *d->tables.insert(table, info);
}

// ---------------------------------------------------------------------------------------------

struct SqlQuery::Impl {
    SqlDatabase* db = nullptr;
    bool requestLive = false;
    QString sql;
    QVariantList params;

    bool active = false;
    QStringList fields;
    QList<QVariantList> rows;
    int cur = -1;
    bool eof = true;

    bool live = false;
    SqlTableInfo table;
    QList<int> keyIdx;
    QList<const SqlColumn*> columnOf;   // per result field: its column of the table, or null

    State state = State::Inactive;
    QVariantList buffer;
    QList<bool> modified;

    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw DbError(DbError::NotFound, QStringLiteral("Field '%1' not found").arg(name));
    }

    const QVariantList* current() const
    {
        if (state == State::Edit || state == State::Insert)
            return &buffer;
        if (cur >= 0 && cur < rows.size())
            return &rows[cur];
        return nullptr;
    }

    std::shared_ptr<QSqlQuery> run(const QString& text, const QVariantList& values)
    {
        if (!db || !db->connected())
            throw DbError(DbError::General, QStringLiteral("Database not connected"));
        askHook();
        db->probeAfterIdle();
        for (int attempt = 0;; ++attempt) {
            bool reused = false;
            std::shared_ptr<QSqlQuery> q;
            bool ok;
            if (values.isEmpty()) {
                q = std::make_shared<QSqlQuery>(db->handle());
                q->setForwardOnly(true);
                ok = q->exec(text);
            } else {
                q = db->prepared(text, &reused);
                for (int i = 0; i < values.size(); ++i)
                    q->bindValue(i, bindable(values[i]));
                ok = q->exec();
            }
            if (ok)
                return q;
            const QSqlError error = q->lastError();
            const QString code = error.nativeErrorCode();
            q->finish();
            // A reused statement that the server no longer knows (1243), or that the client
            // closed at a reconnect (2056), never ran: prepare it afresh. Server gone before
            // the statement was sent (2006): the client reconnects on the next call.
            if (attempt == 0 && ((reused && (code == QLatin1String("1243") || code == QLatin1String("2056")))
                                 || code == QLatin1String("2006"))) {
                db->forgetPrepared();
                continue;
            }
            throw sqlError(error);
        }
    }

    void resetResult()
    {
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

    void makeLive()
    {
        const QString name = singleTableOf(sql);
        if (name.isEmpty())
            return;
        try {
            table = db->tableInfo(name);
        } catch (const DbError&) {
            return;
        }
        if (table.primaryKey.isEmpty())
            return;
        QList<int> keys;
        for (const QString& k : table.primaryKey) {
            const int i = fields.indexOf(k);
            if (i < 0)
                return;
            keys.append(i);
        }
        for (const QString& f : fields)
            columnOf.append(table.column(f));
        keyIdx = keys;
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
    close();
    d->db = database;
}

SqlDatabase* SqlQuery::database() const { return d->db; }
void SqlQuery::setRequestLive(bool live) { d->requestLive = live; }
bool SqlQuery::requestLive() const { return d->requestLive; }

void SqlQuery::setSql(const QString& text, const QVariantList& params)
{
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
    const auto q = d->run(d->sql, d->params);
    if (!q->isSelect()) {
        q->finish();
        throw DbError(DbError::General, QStringLiteral("The statement returned no result set"));
    }
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        d->fields.append(rec.fieldName(i));
    while (q->next()) {
        QVariantList row;
        row.reserve(d->fields.size());
        for (int i = 0; i < d->fields.size(); ++i)
            row.append(q->value(i));
        d->rows.append(row);
    }
    q->finish();
    d->active = true;
    d->state = State::Browse;
    d->cur = d->rows.isEmpty() ? -1 : 0;
    d->eof = d->rows.isEmpty();
    if (d->requestLive)
        d->makeLive();
}

int SqlQuery::execSql()
{
    close();
    if (d->sql.trimmed().isEmpty())
        throw DbError(DbError::General, QStringLiteral("No SQL statement available"));
    const auto q = d->run(d->sql, d->params);
    const int n = q->numRowsAffected();
    q->finish();
    return n;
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
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    d->cur = d->rows.isEmpty() ? -1 : 0;
    d->eof = d->rows.isEmpty();
}

void SqlQuery::next()
{
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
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
    return v.isNull() ? QVariant() : v;
}

bool SqlQuery::isNull(const QString& field) const
{
    return value(field).isNull();
}

QString SqlQuery::asString(const QString& field) const
{
    const QVariant v = value(field);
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
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (d->rows.isEmpty() || d->cur < 0) {
        append();
        return;
    }
    d->buffer = d->rows[d->cur];
    d->modified = QList<bool>(d->fields.size(), false);
    d->state = State::Edit;
}

void SqlQuery::append()
{
    if (!d->active)
        throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!d->live)
        throw DbError(DbError::ReadOnly, QStringLiteral("Cannot modify a read-only dataset"));
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    d->buffer = QVariantList(d->fields.size());
    d->modified = QList<bool>(d->fields.size(), false);
    d->state = State::Insert;
}

QVariant SqlColumn::fromText(const QString& text) const
{
    QVariant v;
    switch (kind) {
    case SqlColumn::Text:
        v = (width > 0 && text.size() > width) ? text.left(width) : text;
        break;
    case SqlColumn::Integer:
        v = text.isEmpty() ? nullText() : QVariant(qlonglong(StrToInt(text)));
        break;
    case SqlColumn::BigInteger:
        if (text.isEmpty()) {
            v = nullText();
        } else {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            v = n;
        }
        break;
    case SqlColumn::Float:
        if (text.isEmpty())
            v = nullText();
        else if (!isFloatText(text))
            throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        else
            v = text.trimmed();
        break;
    case SqlColumn::Other:
        v = text.isEmpty() ? nullText() : QVariant(text);
        break;
    }
    return v;
}

void SqlQuery::setValue(const QString& field, const QString& text)
{
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode"));
    const int i = d->fieldIndex(field);
    const SqlColumn* c = d->columnOf.value(i);
    if (!c)
        throw DbError(DbError::ReadOnly, QStringLiteral("Field '%1' cannot be modified").arg(d->fields[i]));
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
    d->buffer[i] = nullText();
    d->modified[i] = true;
}

void SqlQuery::post()
{
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode"));
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d->fields.size(); ++i) {
        if (!d->modified[i])
            continue;
        cols.append(d->columnOf[i]->name);
        const QVariant& v = d->buffer[i];
        values.append(v.isNull() ? nullText() : v);  // a NULL read back stays NULL
    }
    const QString table = quoteIdent(d->table.name);
    if (d->state == State::Edit) {
        if (cols.isEmpty()) {
            d->state = State::Browse;
            return;
        }
        QStringList sets, where;
        for (const QString& c : cols)
            sets.append(quoteIdent(c) + QStringLiteral("=?"));
        for (int k : d->keyIdx) {
            where.append(quoteIdent(d->fields[k]) + QStringLiteral("=?"));
            values.append(d->rows[d->cur][k]);
        }
        const auto q = d->run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(table, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND "))),
                             values);
        const int n = q->numRowsAffected();
        q->finish();
        if (n == 0)
            throw DbError(DbError::NotFound,
                          QStringLiteral("Couldn't perform the edit because another user changed the record."));
        d->rows[d->cur] = d->buffer;
    } else {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks.append(QStringLiteral("?"));
        const auto q = d->run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table,
                                      [&] {
                                          QStringList quoted;
                                          for (const QString& c : cols)
                                              quoted.append(quoteIdent(c));
                                          return quoted.join(QLatin1Char(','));
                                      }(),
                                      marks.join(QLatin1Char(','))),
                             values);
        const QVariant id = q->lastInsertId();
        q->finish();
        if (d->keyIdx.size() == 1 && d->buffer[d->keyIdx[0]].isNull() && id.isValid())
            d->buffer[d->keyIdx[0]] = id;
        d->rows.insert(d->cur + 1, d->buffer);
        d->cur = d->cur + 1;
        d->eof = false;
    }
    d->state = State::Browse;
    d->buffer.clear();
    d->modified.clear();
}

void SqlQuery::cancel()
{
    if (d->state == State::Edit || d->state == State::Insert)
        d->state = State::Browse;
    d->buffer.clear();
    d->modified.clear();
}

} // namespace plat::db
