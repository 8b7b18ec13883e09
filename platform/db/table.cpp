#include <plat/db/table.h>

#include <plat/core/commitpoint.h>
#include <plat/core/config.h>
#include <plat/core/delphi.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace plat::db {

// ---------------------------------------------------------------------------------------------
// Engine configuration
// ---------------------------------------------------------------------------------------------
namespace {

struct Alias {
    QString name;
    QList<QPair<QString, QString>> params; // in file order, keys as written
};

struct EngineConfig {
    bool loaded = false;
    QString path;                // host path it was loaded from
    QList<Alias> aliases;
    QSet<QString> changed;       // upper-case names changed in this process, not yet saved
};

EngineConfig& engineConfig()
{
    static EngineConfig cfg;
    return cfg;
}

QList<Alias> readEngineFile(const QString& hostFile)
{
    QList<Alias> result;
    if (!QFileInfo(hostFile).isFile())
        return result;
    IniFile ini(hostFile);
    QSet<QString> seen;
    for (const QString& section : ini.readSections()) {
        if (seen.contains(section.toUpper()))
            continue;
        seen.insert(section.toUpper());
        Alias a;
        a.name = section;
        QSet<QString> keys;
        for (const QString& key : ini.readSection(section)) {
            if (keys.contains(key.toUpper()))
                continue;
            keys.insert(key.toUpper());
            a.params.append({key, ini.readString(section, key, QString())});
        }
        result.append(a);
    }
    return result;
}

EngineConfig& loadedEngine()
{
    EngineConfig& cfg = engineConfig();
    const QString path = engineIniPath();
    // A test that points the platform at another configuration folder gets that folder's file.
    if (!cfg.loaded || cfg.path != path) {
        cfg.aliases = readEngineFile(path);
        cfg.path = path;
        cfg.changed.clear();
        cfg.loaded = true;
    }
    return cfg;
}

Alias* findAlias(QList<Alias>& list, const QString& name)
{
    for (Alias& a : list)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString paramValue(const Alias& a, const QString& key)
{
    for (const auto& p : a.params)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

} // namespace

namespace engine {

bool aliasExists(const QString& alias)
{
    return findAlias(loadedEngine().aliases, alias) != nullptr;
}

QMap<QString, QString> aliasParams(const QString& alias)
{
    QMap<QString, QString> result;
    if (Alias* a = findAlias(loadedEngine().aliases, alias))
        for (const auto& p : a->params)
            result.insert(p.first, p.second);
    return result;
}

QString aliasPath(const QString& alias)
{
    Alias* a = findAlias(loadedEngine().aliases, alias);
    return a ? paramValue(*a, QStringLiteral("Path")) : QString();
}

void addStandardAlias(const QString& alias, const QString& winPath, const QString& driver)
{
    setAliasParams(alias, {{QStringLiteral("Driver"), driver.toUpper()},
                           {QStringLiteral("Path"), winPath}});
}

void setAliasParams(const QString& alias, const QMap<QString, QString>& params)
{
    if (alias.trimmed().isEmpty() || alias.contains(QLatin1Char('[')) || alias.contains(QLatin1Char(']')))
        throw DbError(DbError::General, QStringLiteral("Invalid alias name '%1'.").arg(alias));
    EngineConfig& cfg = loadedEngine();
    Alias a;
    a.name = alias;
    // Driver and Path first, as the engine writes them; the rest in key order.
    for (const QString& first : {QStringLiteral("Driver"), QStringLiteral("Path")})
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(first, Qt::CaseInsensitive) == 0)
                a.params.append({it.key(), it.value()});
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().compare(QLatin1String("Driver"), Qt::CaseInsensitive) != 0
            && it.key().compare(QLatin1String("Path"), Qt::CaseInsensitive) != 0)
            a.params.append({it.key(), it.value()});
    if (Alias* old = findAlias(cfg.aliases, alias)) {
        a.name = old->name;
        *old = a;
    } else {
        cfg.aliases.append(a);
    }
    cfg.changed.insert(alias.toUpper());
}

// The file is shared by every program: re-read it, lay this process's changes over it and
// replace it in one rename, so that aliases other programs saved meanwhile survive.
void saveConfig()
{
    EngineConfig& cfg = loadedEngine();
    const QString path = cfg.path;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));

    QList<Alias> merged = readEngineFile(path);
    for (const Alias& a : cfg.aliases) {
        if (!cfg.changed.contains(a.name.toUpper()))
            continue;
        if (Alias* old = findAlias(merged, a.name))
            *old = a;
        else
            merged.append(a);
    }

    const QString tmp = path + QStringLiteral(".tmp%1").arg(QCoreApplication::applicationPid());
    QFile::remove(tmp);
    try {
        IniFile ini(tmp);
        for (const Alias& a : merged)
            for (const auto& p : a.params)
                ini.writeString(a.name, p.first, p.second);
        if (merged.isEmpty()) {
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly))
                throw Error(QStringLiteral("Cannot write %1.").arg(tmp));
        }
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        throw Error(QStringLiteral("Cannot write the engine configuration %1.").arg(path));
    }
    cfg.aliases = merged;
    cfg.changed.clear();
}

void reload()
{
    engineConfig() = EngineConfig();
}

} // namespace engine

// ---------------------------------------------------------------------------------------------
// Pending transactions, committed together
// ---------------------------------------------------------------------------------------------
namespace {

struct TxnOwner {
    virtual ~TxnOwner() = default;
    virtual void commitPending() = 0;
    QString txnFile; // host path of the table file
};

QList<TxnOwner*>& pendingOwners()
{
    static QList<TxnOwner*> list;
    return list;
}

const QString kDataTable = QStringLiteral("lum_data");
const QString kMetaTable = QStringLiteral("lum_meta");
const QString kFormat = QStringLiteral("lumetra-table");

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Columns are named by position; the field names live only in the meta table, so no name a
// program or a file supplies ever becomes part of a statement.
QString column(int field)
{
    return quoted(QStringLiteral("f%1").arg(field + 1));
}

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    }
    return QString();
}

std::optional<FieldType> typeFromName(const QString& s)
{
    for (FieldType t : {FieldType::String, FieldType::Integer, FieldType::Boolean, FieldType::Float})
        if (typeName(t) == s)
            return t;
    return std::nullopt;
}

QString sqlType(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("TEXT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Boolean: return QStringLiteral("INTEGER");
    case FieldType::Float: return QStringLiteral("REAL");
    }
    return QStringLiteral("TEXT");
}

QString variantTypeName(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::Bool: return QStringLiteral("Boolean");
    case QMetaType::Double: return QStringLiteral("Double");
    case QMetaType::Int:
    case QMetaType::LongLong: return QStringLiteral("Integer");
    default: return QStringLiteral("Null");
    }
}

[[noreturn]] void convertError(const QVariant& v, const QString& to)
{
    throw ConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                           .arg(v.isNull() ? QStringLiteral("Null") : variantTypeName(v), to));
}

// "Last;First" and {"Last", "First"} name the same index fields.
QStringList indexFieldNames(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        for (const QString& part : f.split(QLatin1Char(';')))
            if (!part.trimmed().isEmpty())
                out.append(part.trimmed());
    return out;
}

int findField(const QList<FieldDef>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString describeSql(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    if (!db.isEmpty())
        return db;
    const QString driver = e.driverText().trimmed();
    return driver.isEmpty() ? e.text() : driver;
}

// The SQLite connection under a QSQLITE database: the per-row statements (read, post, delete,
// the order) run on it directly, as Qt's binding and result caching cost several times the
// work SQLite does. They take part in the transactions begun through Qt.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

// One prepared statement of that connection, finalized before the connection closes.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }

    // False with the reason in `error` when SQLite refuses the text.
    bool prepare(sqlite3* db, const QString& sql, QString& error)
    {
        finalize();
        db_ = db;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)
            != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            finalize();
            return false;
        }
        return true;
    }

    void finalize()
    {
        if (stmt_)
            sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    sqlite3* db() const { return db_; }

    // Parameters count from 0 here, as in QSqlQuery::bindValue.
    void bindId(int i, qint64 id) { sqlite3_bind_int64(stmt_, i + 1, id); }
    void bindNull(int i) { sqlite3_bind_null(stmt_, i + 1); }
    void bindText(int i, const QString& s)
    {
        sqlite3_bind_text16(stmt_, i + 1, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(stmt_, i + 1, v); }
    void bindDouble(int i, double v) { sqlite3_bind_double(stmt_, i + 1, v); }

    // SQLITE_ROW, SQLITE_DONE or an error code (then `error()` tells the reason).
    int step() { return sqlite3_step(stmt_); }
    // Ready for the next run; parameters are kept until bound again.
    void reset() { sqlite3_reset(stmt_); }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    int extendedCode() const { return sqlite3_extended_errcode(db_); }

    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    qint64 int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    QString text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col));
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

bool isKeyViolation(int extendedCode)
{
    return extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_UNIQUE;
}

} // namespace

void commitAll()
{
    // Copy: committing unregisters.
    const QList<TxnOwner*> owners = pendingOwners();
    QString failures;
    for (TxnOwner* o : owners) {
        try {
            o->commitPending();
        } catch (const Error& e) {
            failures += (failures.isEmpty() ? QString() : QStringLiteral("\n")) + e.message();
        }
    }
    if (!failures.isEmpty())
        throw DbError(DbError::General, failures);
}

// ---------------------------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------------------------
using Record = QVector<QVariant>;

struct Table::Impl : TxnOwner {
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
    QString orderAsc, orderDesc;

    std::vector<qint64> order;     // row ids in the current order
    QHash<qint64, int> posById;    // built on demand
    bool posValid = false;
    int posHint = -1;              // position last found; checked before it is trusted
    int posScans = 0;              // linear searches since the order was read
    bool orderDirty = true;
    qint64 curId = -1;
    bool bof = true, eof = true;

    State state = State::Inactive;
    Record buffer;
    bool isModified = false;
    qint64 insertReturnId = -1;    // row to return to when an insert is cancelled
    bool insertAtEnd = true;
    int insertPos = -1;

    QHash<qint64, Record> cache;
    bool inTxn = false;

    Statement qSelect, qInsert, qUpdate, qDelete, qOrder;

    ~Impl() override
    {
        pendingOwners().removeAll(this);
    }

    // --- paths ---------------------------------------------------------------------------
    QString aliasFolder() const
    {
        if (alias.isEmpty())
            throw DbError(DbError::NotFound, QStringLiteral("No database name given for table %1.").arg(tableName));
        if (engine::aliasExists(alias)) {
            const auto params = engine::aliasParams(alias);
            QString driver;
            for (auto it = params.begin(); it != params.end(); ++it)
                if (it.key().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
                    driver = it.value();
            if (!driver.isEmpty() && driver.compare(QLatin1String("PARADOX"), Qt::CaseInsensitive) != 0
                && driver.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) != 0)
                throw DbError(DbError::General, QStringLiteral("Alias %1 is not a folder alias.").arg(alias));
            return engine::aliasPath(alias);
        }
        // Like the original component, a folder given in place of an alias names the folder.
        if (alias.contains(QLatin1Char('\\')) || alias.contains(QLatin1Char('/')) || alias.contains(QLatin1Char(':')))
            return alias;
        throw DbError(DbError::NotFound, QStringLiteral("Unknown database alias: %1").arg(alias));
    }

    QString fileName() const
    {
        QString name = tableName.trimmed();
        if (name.isEmpty())
            throw DbError(DbError::NotFound, QStringLiteral("Table name is missing."));
        if (extractFileExt(name).isEmpty())
            name += QStringLiteral(".db");
        return name;
    }

    QString windowsPath() const
    {
        return includeTrailingBackslash(aliasFolder()) + fileName();
    }

    QString shortName() const
    {
        return extractFileName(fileName());
    }

    // --- transactions --------------------------------------------------------------------
    void commitPending() override
    {
        if (!inTxn)
            return;
        if (!db.commit())
            throw DbError(DbError::General, QStringLiteral("Could not save the changes to %1: %2")
                                                 .arg(winFile, describeSql(db.lastError())));
        inTxn = false;
        pendingOwners().removeAll(this);
    }

    void beginTxn()
    {
        if (inTxn)
            return;
        // Another cursor on the same file would hold the write lock we need.
        const QList<TxnOwner*> owners = pendingOwners();
        for (TxnOwner* o : owners)
            if (o != this && o->txnFile == txnFile)
                o->commitPending();
        if (!db.transaction())
            throw DbError(DbError::General, QStringLiteral("Cannot write to %1: %2")
                                                 .arg(winFile, describeSql(db.lastError())));
        inTxn = true;
        pendingOwners().append(this);
        registerCommitHook(&commitAll);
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

    // --- values --------------------------------------------------------------------------
    // The stored form of a value for a field: cut to width, blank text as null.
    QVariant convert(const FieldDef& f, const QVariant& v) const
    {
        if (!v.isValid() || v.isNull())
            return QVariant();
        const bool isText = v.metaType().id() == QMetaType::QString;
        switch (f.type) {
        case FieldType::String: {
            QString s;
            if (v.metaType().id() == QMetaType::Bool)
                s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            else
                s = v.toString();
            if (s.isEmpty())
                return QVariant();
            if (f.size > 0 && s.size() > f.size)
                s.truncate(f.size);
            return s;
        }
        case FieldType::Integer:
            if (isText) {
                if (v.toString().trimmed().isEmpty())
                    return QVariant();
                return StrToInt(v.toString());
            }
            if (v.metaType().id() == QMetaType::Double)
                return qRound(v.toDouble());
            if (v.metaType().id() == QMetaType::Bool)
                return v.toBool() ? -1 : 0;
            return int(v.toLongLong());
        case FieldType::Boolean:
            if (isText) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty())
                    return QVariant();
                if (SameText(s, QStringLiteral("True")))
                    return true;
                if (SameText(s, QStringLiteral("False")))
                    return false;
                convertError(v, QStringLiteral("Boolean"));
            }
            return v.toBool();
        case FieldType::Float:
            if (isText) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty())
                    return QVariant();
                bool ok = false;
                const double d = s.toDouble(&ok);
                if (!ok)
                    throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
                return d;
            }
            return v.toDouble();
        }
        return QVariant();
    }

    // A value as read from the file, in the field's own type.
    static QVariant fromSql(const FieldDef& f, const QVariant& v)
    {
        if (v.isNull())
            return QVariant();
        switch (f.type) {
        case FieldType::String: return v.toString();
        case FieldType::Integer: return int(v.toLongLong());
        case FieldType::Boolean: return v.toLongLong() != 0;
        case FieldType::Float: return v.toDouble();
        }
        return v;
    }

    // The same, straight from column `col` of a statement's current row.
    static QVariant fromSql(const FieldDef& f, const Statement& st, int col)
    {
        if (st.isNull(col))
            return QVariant();
        switch (f.type) {
        case FieldType::String: return st.text(col);
        case FieldType::Integer: return int(st.int64(col));
        case FieldType::Boolean: return st.int64(col) != 0;
        case FieldType::Float: return st.real(col);
        }
        return QVariant();
    }

    // Binds a value in the field's own type (as the buffer holds it) to parameter `i`.
    static void bind(Statement& st, int i, const FieldDef& f, const QVariant& v)
    {
        if (v.isNull()) {
            st.bindNull(i);
            return;
        }
        switch (f.type) {
        case FieldType::String: st.bindText(i, v.toString()); return;
        case FieldType::Integer: st.bindInt(i, v.toLongLong()); return;
        case FieldType::Boolean: st.bindInt(i, v.toBool() ? 1 : 0); return;
        case FieldType::Float: st.bindDouble(i, v.toDouble()); return;
        }
        st.bindNull(i);
    }

    static QVariant toSql(const FieldDef& f, const QVariant& v)
    {
        if (v.isNull())
            return QVariant(f.type == FieldType::String ? QMetaType(QMetaType::QString)
                                                        : QMetaType(QMetaType::LongLong));
        if (f.type == FieldType::Boolean)
            return v.toBool() ? 1 : 0;
        return v;
    }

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
                r[i] = fromSql(fields[i], sel, i);
        } else if (rc != SQLITE_DONE) {
            const QString why = sel.error();
            sel.reset();
            throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
        }
        sel.reset();
        auto& c = const_cast<QHash<qint64, Record>&>(cache);
        if (c.size() >= 512)
            c.clear();
        c.insert(id, r);
        return r;
    }

    // --- order ---------------------------------------------------------------------------
    QString orderTerm(int field, bool ci) const
    {
        QString t = column(field);
        if (ci && fields[field].type == FieldType::String)
            t += QStringLiteral(" COLLATE NOCASE");
        return t;
    }

    void buildOrderClause()
    {
        QStringList asc;
        QList<int> used;
        auto add = [&](int idx) {
            const IndexDef& ix = indexes[idx];
            for (int c : indexCols[idx]) {
                if (used.contains(c))
                    continue;
                used.append(c);
                asc.append(orderTerm(c, ix.caseInsensitive));
            }
        };
        if (current >= 0)
            add(current);
        if (primary >= 0)
            add(primary);
        asc.append(QStringLiteral("rowid"));
        QStringList desc;
        for (const QString& t : asc)
            desc.append(t + QStringLiteral(" DESC"));
        orderAsc = asc.join(QStringLiteral(", "));
        orderDesc = desc.join(QStringLiteral(", "));
    }

    void ensureOrder()
    {
        if (!orderDirty)
            return;
        commitPending();
        QString why;
        if (!qOrder.valid()
            && !qOrder.prepare(qSelect.db(), QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(quoted(kDataTable), orderAsc), why))
            throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
        order.clear();
        int rc;
        while ((rc = qOrder.step()) == SQLITE_ROW)
            order.push_back(qOrder.int64(0));
        if (rc != SQLITE_DONE) {
            why = qOrder.error();
            qOrder.reset();
            order.clear();
            throw DbError(DbError::General, QStringLiteral("Cannot read %1: %2").arg(winFile, why));
        }
        qOrder.reset();
        orderDirty = false;
        posValid = false;
        posScans = 0;
        if (curId >= 0 && position(curId) < 0)
            curId = order.empty() ? -1 : order.front();
        if (curId < 0 && !order.empty() && state != State::Insert)
            curId = order.front();
    }

    int position(qint64 id)
    {
        ensureOrder();
        // Walking the rows asks for the same row or a neighbour of the last one; a few other
        // look-ups are cheaper as a scan than as a hash of every row.
        const int n = int(order.size());
        if (!posValid) {
            for (int p : {posHint, posHint + 1, posHint - 1})
                if (p >= 0 && p < n && order[p] == id)
                    return posHint = p;
            if (posScans < 4) {
                ++posScans;
                const auto it = std::find(order.begin(), order.end(), id);
                if (it == order.end())
                    return -1;
                return posHint = int(it - order.begin());
            }
            posById.clear();
            posById.reserve(int(order.size()));
            for (int i = 0; i < int(order.size()); ++i)
                posById.insert(order[i], i);
            posValid = true;
        }
        return posById.value(id, -1);
    }

    int count()
    {
        ensureOrder();
        return int(order.size());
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
        buildOrderClause();
        qOrder.finalize();
        orderDirty = true;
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

    // --- key search ----------------------------------------------------------------------
    struct KeyWhere {
        QString sql;
        QVariantList binds;
    };

    QList<int> searchColumns(const QVariantList& keys) const
    {
        checkActive();
        if (current < 0)
            throw DbError(DbError::General, QStringLiteral("%1 has no index to search on.").arg(shortName()));
        const QList<int>& cols = indexCols[current];
        if (keys.isEmpty() || keys.size() > cols.size())
            throw DbError(DbError::General, QStringLiteral("Wrong number of key values for the index of %1.").arg(shortName()));
        return cols.mid(0, keys.size());
    }

    QString cmp(int col, const QString& op) const
    {
        return orderTerm(col, indexes[current].caseInsensitive) + op + QStringLiteral("?");
    }

    // Rows whose first key fields equal the keys (blank equals blank).
    KeyWhere equalWhere(const QList<int>& cols, const QVariantList& keys) const
    {
        KeyWhere w;
        QStringList parts;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = convert(fields[cols[i]], keys[i]);
            if (v.isNull()) {
                parts.append(column(cols[i]) + QStringLiteral(" IS NULL"));
            } else {
                parts.append(cmp(cols[i], QStringLiteral(" = ")));
                w.binds.append(toSql(fields[cols[i]], v));
            }
        }
        w.sql = parts.join(QStringLiteral(" AND "));
        return w;
    }

    // Rows whose key is >= the keys in index order (blank sorts first).
    KeyWhere atLeastWhere(const QList<int>& cols, const QVariantList& keys) const
    {
        KeyWhere w;
        QStringList alternatives;
        QStringList equalPrefix;
        QVariantList prefixBinds;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = convert(fields[cols[i]], keys[i]);
            const bool last = i == cols.size() - 1;
            QString greater;
            QVariantList greaterBinds;
            if (v.isNull()) {
                greater = last ? QStringLiteral("1") : column(cols[i]) + QStringLiteral(" IS NOT NULL");
            } else {
                greater = cmp(cols[i], last ? QStringLiteral(" >= ") : QStringLiteral(" > "));
                greaterBinds.append(toSql(fields[cols[i]], v));
            }
            QStringList conj = equalPrefix;
            conj.append(greater);
            alternatives.append(QStringLiteral("(") + conj.join(QStringLiteral(" AND ")) + QStringLiteral(")"));
            w.binds += prefixBinds;
            w.binds += greaterBinds;
            if (v.isNull()) {
                equalPrefix.append(column(cols[i]) + QStringLiteral(" IS NULL"));
            } else {
                equalPrefix.append(cmp(cols[i], QStringLiteral(" = ")));
                prefixBinds.append(toSql(fields[cols[i]], v));
            }
        }
        w.sql = alternatives.join(QStringLiteral(" OR "));
        return w;
    }

    qint64 firstMatch(const KeyWhere& w, const QString& orderClause)
    {
        QSqlQuery qry(db);
        qry.setForwardOnly(true);
        QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoted(kDataTable));
        if (!w.sql.isEmpty())
            sql += QStringLiteral(" WHERE ") + w.sql;
        sql += QStringLiteral(" ORDER BY ") + orderClause + QStringLiteral(" LIMIT 1");
        if (!qry.prepare(sql))
            throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, describeSql(qry.lastError())));
        for (int i = 0; i < w.binds.size(); ++i)
            qry.bindValue(i, w.binds[i]);
        if (!qry.exec())
            throw DbError(DbError::General, QStringLiteral("Cannot search %1: %2").arg(winFile, describeSql(qry.lastError())));
        return qry.next() ? qry.value(0).toLongLong() : -1;
    }

    // --- definitions ---------------------------------------------------------------------
    static QJsonDocument fieldsJson(const QList<FieldDef>& fs)
    {
        QJsonArray arr;
        for (const FieldDef& f : fs)
            arr.append(QJsonObject{{"name", f.name}, {"type", typeName(f.type)},
                                   {"size", f.size}, {"required", f.required}});
        return QJsonDocument(arr);
    }

    static QJsonDocument indexesJson(const QList<IndexDef>& ixs)
    {
        QJsonArray arr;
        for (const IndexDef& ix : ixs)
            arr.append(QJsonObject{{"name", ix.name}, {"fields", QJsonArray::fromStringList(ix.fields)},
                                   {"primary", ix.primary}, {"unique", ix.unique},
                                   {"caseInsensitive", ix.caseInsensitive}});
        return QJsonDocument(arr);
    }

    // Checks definitions and works out each index's field positions; throws `kind` with the
    // reason.
    static QList<QList<int>> validate(const QList<FieldDef>& fs, QList<IndexDef>& ixs, DbError::Kind kind,
                                      const QString& what)
    {
        auto fail = [&](const QString& why) { throw DbError(kind, what + why); };
        if (fs.isEmpty())
            fail(QStringLiteral("no fields defined."));
        for (int i = 0; i < fs.size(); ++i) {
            if (fs[i].name.trimmed().isEmpty())
                fail(QStringLiteral("a field has no name."));
            if (findField(fs, fs[i].name) != i)
                fail(QStringLiteral("duplicate field name '%1'.").arg(fs[i].name));
            if (fs[i].type == FieldType::String && (fs[i].size < 1 || fs[i].size > 255))
                fail(QStringLiteral("invalid size %1 of field '%2'.").arg(fs[i].size).arg(fs[i].name));
        }
        QList<QList<int>> cols;
        int primaries = 0;
        for (IndexDef& ix : ixs) {
            ix.fields = indexFieldNames(ix.fields);
            if (ix.primary) {
                ++primaries;
                ix.unique = true;
            } else if (ix.name.trimmed().isEmpty()) {
                fail(QStringLiteral("a secondary index has no name."));
            }
            if (ix.fields.isEmpty())
                fail(QStringLiteral("index '%1' has no fields.").arg(ix.name));
            QList<int> c;
            for (const QString& name : ix.fields) {
                const int f = findField(fs, name);
                if (f < 0)
                    fail(QStringLiteral("index field '%1' not found.").arg(name));
                c.append(f);
            }
            cols.append(c);
        }
        if (primaries > 1)
            fail(QStringLiteral("more than one primary index."));
        return cols;
    }

    void resetStatements()
    {
        qSelect.finalize();
        qInsert.finalize();
        qUpdate.finalize();
        qDelete.finalize();
        qOrder.finalize();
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

    static QString newConnectionName()
    {
        static int counter = 0;
        return QStringLiteral("lumtable_%1").arg(++counter);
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
    QList<IndexDef> ixs = d->indexDefs;
    const QList<FieldDef> fs = d->fieldDefs;
    const QString win = d->windowsPath();
    const QString what = QStringLiteral("Cannot create table %1: ").arg(win);
    const QList<QList<int>> cols = Impl::validate(fs, ixs, DbError::General, what);

    const QString host = hostPath(win);
    if (QFileInfo(host).isFile() && isReadOnly(win))
        throw DbError(DbError::ReadOnly, what + QStringLiteral("the file is read-only."));

    // Built beside the target and renamed over it, so a failure leaves no half-made table.
    const QString tmp = host + QStringLiteral(".lumtmp");
    QFile::remove(tmp);
    const QString conn = Impl::newConnectionName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(tmp);
        if (!db.open()) {
            error = describeSql(db.lastError());
        } else {
            QStringList statements;
            statements << QStringLiteral("PRAGMA journal_mode=DELETE");
            statements << QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY, %3 TEXT)")
                              .arg(quoted(kMetaTable), quoted(QStringLiteral("key")), quoted(QStringLiteral("value")));
            QStringList colDefs;
            for (int i = 0; i < fs.size(); ++i)
                colDefs << column(i) + QLatin1Char(' ') + sqlType(fs[i].type);
            statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(kDataTable), colDefs.join(QStringLiteral(", ")));
            QList<int> pkCols;
            bool pkCi = false;
            for (int i = 0; i < ixs.size(); ++i)
                if (ixs[i].primary) {
                    pkCols = cols[i];
                    pkCi = ixs[i].caseInsensitive;
                }
            for (int i = 0; i < ixs.size(); ++i) {
                const IndexDef& ix = ixs[i];
                QStringList terms;
                for (int c : cols[i])
                    terms << column(c) + ((ix.caseInsensitive && fs[c].type == FieldType::String)
                                              ? QStringLiteral(" COLLATE NOCASE") : QString());
                // A non-unique index also carries the primary key, which breaks its ties.
                if (!ix.unique)
                    for (int c : pkCols)
                        if (!cols[i].contains(c))
                            terms << column(c) + ((pkCi && fs[c].type == FieldType::String)
                                                      ? QStringLiteral(" COLLATE NOCASE") : QString());
                statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                  .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                       quoted(QStringLiteral("lum_ix%1").arg(i)), quoted(kDataTable),
                                       terms.join(QStringLiteral(", ")));
            }
            QSqlQuery qry(db);
            db.transaction();
            for (const QString& s : statements) {
                if (!qry.exec(s)) {
                    error = describeSql(qry.lastError());
                    break;
                }
            }
            if (error.isEmpty()) {
                const QList<QPair<QString, QString>> meta = {
                    {QStringLiteral("format"), kFormat},
                    {QStringLiteral("version"), QStringLiteral("1")},
                    {QStringLiteral("fields"), QString::fromUtf8(Impl::fieldsJson(fs).toJson(QJsonDocument::Compact))},
                    {QStringLiteral("indexes"), QString::fromUtf8(Impl::indexesJson(ixs).toJson(QJsonDocument::Compact))}};
                qry.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(quoted(kMetaTable)));
                for (const auto& m : meta) {
                    qry.bindValue(0, m.first);
                    qry.bindValue(1, m.second);
                    if (!qry.exec()) {
                        error = describeSql(qry.lastError());
                        break;
                    }
                }
            }
            if (error.isEmpty() && !db.commit())
                error = describeSql(db.lastError());
            qry = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (error.isEmpty()
        && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(host).constData()) != 0)
        error = QStringLiteral("the file cannot be written.");
    if (!error.isEmpty()) {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
        throw DbError(DbError::General, what + error);
    }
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
    d->txnFile = host;
    d->readOnly = isReadOnly(win);
    d->connName = Impl::newConnectionName();
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connName);
    d->db.setDatabaseName(host);
    if (d->readOnly)
        d->db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    try {
        if (!d->db.open())
            throw DbError(DbError::General, QStringLiteral("Cannot open %1: %2").arg(win, describeSql(d->db.lastError())));
        const QString notOurs = QStringLiteral("%1 is not a table file.").arg(name);
        QMap<QString, QString> meta;
        {
            QSqlQuery qry(d->db);
            qry.setForwardOnly(true);
            if (!qry.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                              .arg(quoted(QStringLiteral("key")), quoted(QStringLiteral("value")), quoted(kMetaTable))))
                throw DbError(DbError::NotATable, notOurs);
            while (qry.next())
                meta.insert(qry.value(0).toString(), qry.value(1).toString());
        }
        if (meta.value(QStringLiteral("format")) != kFormat)
            throw DbError(DbError::NotATable, notOurs);

        QList<FieldDef> fs;
        for (const QJsonValue& v : QJsonDocument::fromJson(meta.value(QStringLiteral("fields")).toUtf8()).array()) {
            const QJsonObject o = v.toObject();
            const auto t = typeFromName(o.value(QStringLiteral("type")).toString());
            if (!t)
                throw DbError(DbError::NotATable, notOurs);
            fs.append(FieldDef{o.value(QStringLiteral("name")).toString(), *t,
                               o.value(QStringLiteral("size")).toInt(), o.value(QStringLiteral("required")).toBool()});
        }
        QList<IndexDef> ixs;
        for (const QJsonValue& v : QJsonDocument::fromJson(meta.value(QStringLiteral("indexes")).toUtf8()).array()) {
            const QJsonObject o = v.toObject();
            IndexDef ix;
            ix.name = o.value(QStringLiteral("name")).toString();
            for (const QJsonValue& f : o.value(QStringLiteral("fields")).toArray())
                ix.fields.append(f.toString());
            ix.primary = o.value(QStringLiteral("primary")).toBool();
            ix.unique = o.value(QStringLiteral("unique")).toBool();
            ix.caseInsensitive = o.value(QStringLiteral("caseInsensitive")).toBool();
            ixs.append(ix);
        }
        d->indexCols = Impl::validate(fs, ixs, DbError::NotATable, name + QStringLiteral(" is not a table file: "));
        d->fields = fs;
        d->fieldCache.clear();
        d->indexes = ixs;
        d->primary = -1;
        for (int i = 0; i < ixs.size(); ++i)
            if (ixs[i].primary)
                d->primary = i;
        d->setCurrentIndex(d->indexName);

        QStringList cols, marks, sets;
        for (int i = 0; i < fs.size(); ++i) {
            cols << column(i);
            marks << QStringLiteral("?");
            sets << column(i) + QStringLiteral(" = ?");
        }
        const QString table = quoted(kDataTable);
        d->prepare(d->qSelect, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QStringLiteral(", ")), table));
        if (!d->readOnly) {
            d->prepare(d->qInsert, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            d->prepare(d->qUpdate, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, sets.join(QStringLiteral(", "))));
            d->prepare(d->qDelete, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table));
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
    d->orderDirty = true;
    d->curId = -1;
    d->isModified = false;
    d->buffer.clear();
    // The order is read when rows are first counted or walked: a program that switches the
    // index right after opening then reads it once, not twice.
    d->order.clear();
    d->posValid = false;
    d->curId = d->firstMatch(Impl::KeyWhere{}, d->orderAsc);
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
        d->db.rollback();
        d->inTxn = false;
        pendingOwners().removeAll(d.get());
    }
    d->dropConnection();
    d->active = false;
    d->order.clear();
    d->posById.clear();
    d->posValid = false;
    d->cache.clear();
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
    return d->count();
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
    d->curId = d->order[pos + 1];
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
    d->curId = d->order[pos - 1];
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
    d->curId = d->order[row];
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
    return d->record(d->curId).value(i);
}

QString Table::asString(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString Table::textValue(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        convertError(v, QStringLiteral("String"));
    return asString(field);
}

int Table::asInteger(const QString& field) const
{
    const QVariant v = value(field);
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return int(v.toLongLong());
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::Double: return qRound(v.toDouble());
    case QMetaType::QString: return StrToInt(v.toString());
    default: convertError(v, QStringLiteral("Integer"));
    }
}

bool Table::asBoolean(const QString& field) const
{
    const QVariant v = value(field);
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::QString:
        if (SameText(v.toString(), QStringLiteral("True")))
            return true;
        if (SameText(v.toString(), QStringLiteral("False")))
            return false;
        convertError(v, QStringLiteral("Boolean"));
    default: convertError(v, QStringLiteral("Boolean"));
    }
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
    d->buffer[i] = d->convert(d->fields[i], v);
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
        Impl::bind(qry, i, d->fields[i], d->buffer[i]);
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
    if (inserting)
        d->curId = sqlite3_last_insert_rowid(qry.db());
    qry.reset();
    d->cache.insert(d->curId, d->buffer);
    if (reordered)
        d->orderDirty = true;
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
    // The others keep their order.
    if (pos >= 0) {
        d->order.erase(d->order.begin() + pos);
        d->posValid = false;
    }
    if (d->order.empty()) {
        d->curId = -1;
        d->bof = d->eof = true;
    } else {
        d->curId = d->order[std::min<size_t>(std::max(pos, 0), d->order.size() - 1)];
        d->bof = d->eof = false;
    }
    emit layoutReset();
    emit currentChanged();
}

void Table::refresh()
{
    d->checkBrowseMode();
    d->cache.clear();
    d->orderDirty = true;
    d->ensureOrder();
    emit layoutReset();
    emit currentChanged();
}

bool Table::findKey(const QVariantList& keys)
{
    d->checkBrowseMode();
    const QList<int> cols = d->searchColumns(keys);
    const qint64 id = d->firstMatch(d->equalWhere(cols, keys), d->orderAsc);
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
    const QList<int> cols = d->searchColumns(keys);
    qint64 id = d->firstMatch(d->atLeastWhere(cols, keys), d->orderAsc);
    if (id < 0)
        id = d->firstMatch(Impl::KeyWhere{}, d->orderDesc);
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
    return d->order[row];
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
