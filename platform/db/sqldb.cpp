/*
 * Opens a MySQL connection through Qt's QMYSQL driver, probes and reconnects it between
 * statements, keeps one set of time limits for every connection, reads table columns from
 * information_schema and turns text into a column's stored value. open registers a uniquely named
 * Qt connection from the alias's parameters. beforeStatement runs before each statement and
 * reconnects a link that was let go or probes one left idle. statementFailed lets the link go when
 * the error means the connection was lost. tableInfo caches each table's columns and primary key
 * until the connection closes, and SqlColumn::fromText uses them.
 */
#include <plat/db/sqldb.h>

#include <plat/core/config.h>
#include <plat/core/delphi.h>
#include <plat/db/mysqlstmt.h>
#include <plat/db/sqldetail.h>

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace plat::db {

namespace {

// Process-wide counter that gives each SqlDatabase its own Qt connection name; being atomic, two
// databases built on different threads still get distinct names.
QAtomicInt connectionSerial;

// LUMETRA_SQL_LIMITS="connect,read,write" in seconds, optionally ",idleMs"; anything else leaves
// the defaults.
SqlLimits limitsFromEnvironment()
{
    const auto v = plat::limitsFromEnvironment("LUMETRA_SQL_LIMITS", 3, 1);
    if (!v)
        return SqlLimits();
    // The first three values are read unconditionally, and the idle spell only when a fourth value
    // is present.
    SqlLimits l{(*v)[0], (*v)[1], (*v)[2]};
    if (v->size() > 3)
        l.idleMs = (*v)[3];
    return l;
}

struct Limits {
    bool loaded = false;
    SqlLimits value;
};

// The environment is read on the first call and again after resetSqlLimits clears loaded.
Limits& limitsState()
{
    static Limits l;
    if (!l.loaded) {
        l.value = limitsFromEnvironment();
        l.loaded = true;
    }
    return l;
}

// Keys match without regard to case, and the first match in map order wins. A missing key gives an
// empty string, which callers treat as not set.
QString param(const QMap<QString, QString>& params, const QString& key)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

// MySQL client errors that mean the connection went away (server gone, lost during a query).
bool connectionLost(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013");
}

// Matches the whole lowercased type name. bigint has its own kind so its text is parsed as a
// 64-bit number; any type not listed, such as a date, is Other.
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

// StrToFloat's rule: blanks around, a sign, digits with one decimal point, an exponent.
bool isFloatText(const QString& s)
{
    // For example " -1.5e3 ", ".5" and "1." match, but "." and "1e" do not.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return re.match(s).hasMatch();
}

} // namespace

namespace detail {

DbError sqlError(const QSqlError& e)
{
    // The server's text is preferred over the driver's, and a fixed text is used when both are
    // empty.
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (text.isEmpty())
        text = QStringLiteral("General SQL error.");
    // 1062: duplicate entry for a key
    if (e.nativeErrorCode() == QLatin1String("1062"))
        return DbError(DbError::KeyViolation, QStringLiteral("Key violation.\n") + text);
    return DbError(DbError::General, text);
}

// NULL travels as an invalid variant inside the SQL layer; see bindValue() in mysqlstmt.cpp.
QVariant nullText()
{
    return QVariant();
}

} // namespace detail

using detail::askStatementHook;
using detail::nullText;
using detail::sqlError;

void setSqlLimits(const SqlLimits& limits)
{
    // limitsState loads the environment first, so a value set here replaces it and stays until
    // resetSqlLimits.
    limitsState().value = limits;
}

SqlLimits sqlLimits()
{
    return limitsState().value;
}

void resetSqlLimits()
{
    // Only the flag is cleared: the next read reloads the environment and drops any value given to
    // setSqlLimits.
    limitsState().loaded = false;
}

const SqlColumn* SqlTableInfo::column(const QString& n) const
{
    // An exact match is looked for first, so with columns "ID" and "id" both present, "id" finds
    // its own column rather than whichever comes first.
    for (const SqlColumn& c : columns)
        if (c.name == n)
            return &c;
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
    QElapsedTimer lastUse;   // since the last statement began
    detail::PreparedStatements statements;

    // Closes the link and its prepared statements without a word to a server that is gone; the
    // connection stays registered, to be opened again.
    void letGo()
    {
        // The statements live on the link, so they go first, while it still exists.
        statements.clear();
        // Passing false fetches the handle without opening it; close keeps the registration, so a
        // later open() connects again under the same name.
        QSqlDatabase db = QSqlDatabase::database(connName, false);
        db.close();
    }
};

SqlDatabase::SqlDatabase() : d(std::make_unique<Impl>())
{
    // fetchAndAddOrdered returns the old value, so the first database is named lum_sql_1.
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
    // Never opens the link; a link that was let go comes back closed.
    return QSqlDatabase::database(d->connName, false);
}

detail::PreparedStatements& SqlDatabase::preparedStatements()
{
    return d->statements;
}

void SqlDatabase::open()
{
    if (d->open)
        return;
    const QMap<QString, QString> p = engine::aliasParams(d->alias);
    // An empty alias and an alias without parameters both count as unknown.
    if (d->alias.trimmed().isEmpty() || p.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("Unknown database: %1").arg(d->alias));
    if (param(p, QStringLiteral("Driver")).compare(QLatin1String("MYSQL"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::General,
                      QStringLiteral("Alias %1 does not name an SQL server database").arg(d->alias));

    askStatementHook();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), d->connName);
        if (!db.isValid()) {
            error = QStringLiteral("The MySQL driver is not available");
        } else {
            db.setHostName(param(p, QStringLiteral("Server")));
            const QString port = param(p, QStringLiteral("Port"));
            // An empty Port means 3306, the MySQL default.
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
            // The alias's options follow the built-in ones, so they may override them.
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
    // Column definitions are read again on each new connection.
    d->tables.clear();
    d->lastUse.start();
}

void SqlDatabase::beforeStatement()
{
    if (!d->open)
        return;
    QSqlDatabase db = handle();
    // A link let go after a loss is closed but still registered, so open() reconnects within the
    // connect bound.
    if (!db.isOpen()) {
        // Let go after a loss: connect again, within the connect bound.
        d->lastUse.restart();
        if (!db.open())
            throw DbError(DbError::General, db.lastError().text().trimmed());
        return;
    }
    const SqlLimits limits = sqlLimits();
    // With idleMs 2000, a statement 1.5 s after the last one skips the probe, and one 2.5 s after
    // it probes.
    if (d->lastUse.isValid() && d->lastUse.elapsed() < limits.idleMs) {
        d->lastUse.restart();
        return;
    }
    // The server may have dropped the connection while we were idle: the probe then fails at
    // once, and the link connects again before the statement is sent whole. A probe that failed
    // only after waiting out a time bound met a server that does not answer.
    const qint64 timedOutMs = qint64(std::min(limits.connectSeconds, limits.readSeconds)) * 900;
    QElapsedTimer wait;
    wait.start();
    QSqlQuery q(db);
    const bool answered = q.exec(QStringLiteral("DO 0"));
    const QSqlError error = q.lastError();
    d->lastUse.restart();
    // Only a lost connection is acted on here; any other error of the probe is ignored.
    if (answered || !connectionLost(error))
        return;
    // The link is let go first, so the reopen below starts from a closed link; it reconnects at
    // most once per call.
    statementFailed(error);
    if (wait.elapsed() >= timedOutMs)
        throw sqlError(error);
    if (!db.open())
        throw DbError(DbError::General, db.lastError().text().trimmed());
}

bool SqlDatabase::idle() const
{
    // True also when no statement has been timed yet.
    return d->open && (!d->lastUse.isValid() || d->lastUse.elapsed() >= sqlLimits().idleMs);
}

void SqlDatabase::statementFailed(const QSqlError& error)
{
    // Any other error leaves the link and its prepared statements as they are.
    if (d->open && connectionLost(error))
        d->letGo();
}

void SqlDatabase::close()
{
    if (!d->open)
        return;
    d->letGo();
    QSqlDatabase::removeDatabase(d->connName);
    d->open = false;
    d->tables.clear();
}

const SqlTableInfo& SqlDatabase::tableInfo(const QString& table)
{
    // A cached table is returned even when the database has since closed; close and open both
    // clear the cache.
    auto it = d->tables.constFind(table);
    if (it != d->tables.constEnd())
        return *it;
    if (!d->open)
        throw DbError(DbError::General, QStringLiteral("Database not connected"));
    beforeStatement();
    // The table's name is bound, as every value is.
    auto rows = [&](const char* text) {
        detail::StatementResult result;
        QSqlError error;
        if (!d->statements.run(handle(), QString::fromLatin1(text), {table}, result, error)) {
            statementFailed(error);
            throw sqlError(error);
        }
        return result.rows;
    };
    SqlTableInfo info;
    info.name = table;
    for (const QVariantList& row : rows("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_KEY, EXTRA "
                                        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                        "AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION")) {
        SqlColumn c;
        c.name = row[0].toString();
        c.kind = kindOf(row[1].toString());
        // Non-text columns report NULL, which gives 0 here; long text types report lengths beyond
        // int, so the value is capped at INT_MAX.
        c.width = row[2].isNull() ? 0 : int(qMin<qlonglong>(row[2].toLongLong(), INT_MAX));
        c.primaryKey = row[3].toString() == QLatin1String("PRI");
        c.autoIncrement = row[4].toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
        info.columns.append(c);
    }
    // information_schema lists no columns for a name that is not a table of the current database.
    if (info.columns.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("Table '%1' does not exist").arg(table));
    // SEQ_IN_INDEX keeps the key columns in key order.
    for (const QVariantList& row : rows("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                        "DATABASE() AND TABLE_NAME = ? AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX"))
        info.primaryKey.append(row[0].toString());
    return *d->tables.insert(table, info);
}

QVariant SqlColumn::fromText(const QString& text) const
{
    QVariant v;
    switch (kind) {
    case SqlColumn::Text:
        // With width 5, "abcdefg" is stored as "abcde"; a width of 0 never cuts.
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
            // Surrounding blanks are trimmed first, so " 42 " is accepted, while the error message
            // shows the text as given.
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
        // Empty text is NULL for any other kind, such as a date.
        v = text.isEmpty() ? nullText() : QVariant(text);
        break;
    }
    return v;
}

} // namespace plat::db
