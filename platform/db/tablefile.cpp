/*
 * Maps an alias and a table name to a file path, and stores each table as an SQLite database
 * holding two tables. The data table has one column per field, named f1, f2 and so on by position.
 * The key/value meta table holds a format marker and the field and index definitions as JSON.
 * create validates the definitions, builds the file under a staged name and renames it into place.
 * readLayout reads the meta table back, rejects files without the marker and validates the
 * definitions again. The remaining *Sql functions build the statements the cursor prepares, all of
 * which address rows by rowid.
 */
#include <plat/db/tablefile.h>

#include <plat/core/delphi.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/db/engine.h>
#include <plat/db/sqlitestmt.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QSqlQuery>
#include <QStringList>

#include <optional>

namespace plat::db::tablefile {

namespace {

const QString kDataTable = QStringLiteral("lum_data");
const QString kMetaTable = QStringLiteral("lum_meta");
const QString kFormat = QStringLiteral("lumetra-table");

// These names are what the meta JSON stores, and typeFromName inverts them. Any new FieldType
// needs a name here and an entry in sqlType.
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
    // An unknown name gives nullopt, and readLayout rejects the file as not a table file.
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
    // Booleans share the INTEGER column type; the JSON type name keeps them apart from Integer.
    case FieldType::Boolean: return QStringLiteral("INTEGER");
    case FieldType::Float: return QStringLiteral("REAL");
    }
    return QStringLiteral("TEXT");
}

QJsonDocument fieldsJson(const QList<FieldDef>& fs)
{
    QJsonArray arr;
    for (const FieldDef& f : fs)
        arr.append(QJsonObject{{"name", f.name}, {"type", typeName(f.type)},
                               {"size", f.size}, {"required", f.required}});
    return QJsonDocument(arr);
}

QJsonDocument indexesJson(const QList<IndexDef>& ixs)
{
    QJsonArray arr;
    for (const IndexDef& ix : ixs)
        arr.append(QJsonObject{{"name", ix.name}, {"fields", QJsonArray::fromStringList(ix.fields)},
                               {"primary", ix.primary}, {"unique", ix.unique},
                               {"caseInsensitive", ix.caseInsensitive}});
    return QJsonDocument(arr);
}

QString aliasFolder(const QString& alias, const QString& tableName)
{
    if (alias.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("No database name given for table %1.").arg(tableName));
    // A known alias is accepted when its Driver parameter, matched without case, is missing,
    // empty, PARADOX or STANDARD; any other driver is refused.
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

QString fileName(const QString& tableName)
{
    QString name = tableName.trimmed();
    if (name.isEmpty())
        throw DbError(DbError::NotFound, QStringLiteral("Table name is missing."));
    // "Orders" becomes "Orders.db", while "Orders.dat" keeps its own extension.
    if (extractFileExt(name).isEmpty())
        name += QStringLiteral(".db");
    return name;
}

} // namespace

QString windowsPath(const QString& alias, const QString& tableName)
{
    return includeTrailingBackslash(aliasFolder(alias, tableName)) + fileName(tableName);
}

QString shortName(const QString& tableName)
{
    return extractFileName(fileName(tableName));
}

QString newConnectionName()
{
    static int counter = 0;
    // Every call gives a new name, so two open tables never share a Qt connection.
    return QStringLiteral("lumtable_%1").arg(++counter);
}

QString quoted(const QString& identifier)
{
    QString s = identifier;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString column(int field)
{
    // Field 0 becomes "f1". Field names appear only in the meta JSON, never in the schema.
    return quoted(QStringLiteral("f%1").arg(field + 1));
}

void create(const QString& win, const QList<FieldDef>& fields, const QList<IndexDef>& indexes)
{
    // Copied because validateDefinitions rewrites the index field lists, and the caller's
    // definitions must stay unchanged.
    QList<IndexDef> ixs = indexes;
    const QList<FieldDef> fs = fields;
    const QString what = QStringLiteral("Cannot create table %1: ").arg(win);
    const QList<QList<int>> cols = validateDefinitions(fs, ixs, DbError::General, what);

    const QString host = hostPath(win);
    // An existing read-only file is refused before anything is staged.
    if (QFileInfo(host).isFile() && isReadOnly(win))
        throw DbError(DbError::ReadOnly, what + QStringLiteral("the file is read-only."));

    // The new file is written under its staged name (closed at once: SQLite writes it by name, and
    // a second descriptor's close would drop SQLite's locks on it).
    StagedFile staged;
    if (!staged.open(host, newFileMode()) || !staged.close())
        throw DbError(DbError::General, what + QStringLiteral("the file cannot be written."));
    const QString tmp = staged.path();
    const QString conn = newConnectionName();
    QString error;
    {
        // The connection lives inside this block so that every handle to it is gone before
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(tmp);
        if (!db.open()) {
            error = describeSql(db.lastError());
        } else {
            QStringList statements;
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
                    // With no primary index pkCols stays empty, and non-unique indexes then get no
                    // tie-breaking columns.
                    pkCols = cols[i];
                    pkCi = ixs[i].caseInsensitive;
                }
            for (int i = 0; i < ixs.size(); ++i) {
                const IndexDef& ix = ixs[i];
                QStringList terms;
                // NOCASE applies only to String columns, even when the index is marked
                // case-insensitive.
                for (int c : cols[i])
                    terms << column(c) + ((ix.caseInsensitive && fs[c].type == FieldType::String)
                                              ? QStringLiteral(" COLLATE NOCASE") : QString());
                // A non-unique index also carries the primary key, which breaks its ties.
                if (!ix.unique)
                    for (int c : pkCols)
                        if (!cols[i].contains(c))
                            terms << column(c) + ((pkCi && fs[c].type == FieldType::String)
                                                      ? QStringLiteral(" COLLATE NOCASE") : QString());
                // With a primary index on field 0 and a non-unique index i = 1 on field 2, this
                // gives CREATE INDEX "lum_ix1" ON "lum_data" ("f3", "f1").
                statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                  .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                       quoted(QStringLiteral("lum_ix%1").arg(i)), quoted(kDataTable),
                                       terms.join(QStringLiteral(", ")));
            }
            QSqlQuery qry(db);
            // The new file is nobody else's until the rename: no journal and no syncs while it
            // is built, one sync of the finished file before it takes the table's name.
            for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF"}) {
                if (!qry.exec(QLatin1String(pragma))) {
                    error = describeSql(qry.lastError());
                    break;
                }
            }
            // The schema and the meta rows go in one transaction. After the first error, later
            // statements are skipped and the commit is not attempted.
            db.transaction();
            for (const QString& s : statements) {
                if (!error.isEmpty())
                    break;
                if (!qry.exec(s))
                    error = describeSql(qry.lastError());
            }
            if (error.isEmpty()) {
                // readLayout checks only "format"; "version" is written but never read back here.
                const QList<QPair<QString, QString>> meta = {
                    {QStringLiteral("format"), kFormat},
                    {QStringLiteral("version"), QStringLiteral("1")},
                    {QStringLiteral("fields"), QString::fromUtf8(fieldsJson(fs).toJson(QJsonDocument::Compact))},
                    {QStringLiteral("indexes"), QString::fromUtf8(indexesJson(ixs).toJson(QJsonDocument::Compact))}};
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
            // The query is released before close, so the connection has no live statement when it
            // closes.
            qry = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    // The staged file takes the table's name only when every step succeeded.
    if (error.isEmpty() && !staged.commit())
        error = QStringLiteral("the file cannot be written.");
    if (!error.isEmpty())
        throw DbError(DbError::General, what + error);
}

Layout readLayout(const QSqlDatabase& db, const QString& name)
{
    // Every way the meta data can fail reports this same NotATable message.
    const QString notOurs = QStringLiteral("%1 is not a table file.").arg(name);
    QMap<QString, QString> meta;
    {
        QSqlQuery qry(db);
        qry.setForwardOnly(true);
        // A file without the meta table, such as an unrelated SQLite database, fails here.
        if (!qry.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                          .arg(quoted(QStringLiteral("key")), quoted(QStringLiteral("value")), quoted(kMetaTable))))
            throw DbError(DbError::NotATable, notOurs);
        while (qry.next())
            meta.insert(qry.value(0).toString(), qry.value(1).toString());
    }
    if (meta.value(QStringLiteral("format")) != kFormat)
        throw DbError(DbError::NotATable, notOurs);

    Layout layout;
    // Missing or unparsable JSON reads as an empty array, so validation below fails with "no
    // fields defined."
    for (const QJsonValue& v : QJsonDocument::fromJson(meta.value(QStringLiteral("fields")).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        const auto t = typeFromName(o.value(QStringLiteral("type")).toString());
        if (!t)
            throw DbError(DbError::NotATable, notOurs);
        layout.fields.append(FieldDef{o.value(QStringLiteral("name")).toString(), *t,
                                      o.value(QStringLiteral("size")).toInt(),
                                      o.value(QStringLiteral("required")).toBool()});
    }
    for (const QJsonValue& v : QJsonDocument::fromJson(meta.value(QStringLiteral("indexes")).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        IndexDef ix;
        ix.name = o.value(QStringLiteral("name")).toString();
        for (const QJsonValue& f : o.value(QStringLiteral("fields")).toArray())
            ix.fields.append(f.toString());
        ix.primary = o.value(QStringLiteral("primary")).toBool();
        ix.unique = o.value(QStringLiteral("unique")).toBool();
        ix.caseInsensitive = o.value(QStringLiteral("caseInsensitive")).toBool();
        layout.indexes.append(ix);
    }
    // Validating again also splits the index field lists, forces primary indexes to be unique and
    // works out indexCols.
    layout.indexCols = validateDefinitions(layout.fields, layout.indexes, DbError::NotATable,
                                           name + QStringLiteral(" is not a table file: "));
    // Validation allows at most one primary index, so this finds it when there is one.
    for (int i = 0; i < layout.indexes.size(); ++i)
        if (layout.indexes[i].primary)
            layout.primary = i;
    return layout;
}

namespace {

QString columnList(int n, const QString& suffix)
{
    QStringList cols;
    for (int i = 0; i < n; ++i)
        cols << column(i) + suffix;
    return cols.join(QStringLiteral(", "));
}

} // namespace

QString selectRowSql(int n)
{
    // Column i of the result is field i, so a row reads back in field order.
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(n, QString()), quoted(kDataTable));
}

QString insertRowSql(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    // For n = 2 this gives INSERT INTO "lum_data" ("f1", "f2") VALUES (?, ?).
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(kDataTable), columnList(n, QString()), marks.join(QStringLiteral(", ")));
}

QString updateRowSql(int n)
{
    // The rowid parameter is number n, after the n field values.
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(kDataTable), columnList(n, QStringLiteral(" = ?")));
}

QString deleteRowSql()
{
    return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(kDataTable));
}

// where and orderBy are inserted as SQL text exactly as the caller gives them.
QString rowIdsSql(const QString& where, const QString& orderBy)
{
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoted(kDataTable));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql + QStringLiteral(" ORDER BY ") + orderBy;
}

// Result column 0 is the rowid, followed by the given fields' columns in the given order; LIMIT 1
// keeps only the first row in orderBy order.
QString firstRowSql(const QList<int>& fields, const QString& where, const QString& orderBy)
{
    QString sql = QStringLiteral("SELECT rowid");
    for (int f : fields)
        sql += QStringLiteral(", ") + column(f);
    sql += QStringLiteral(" FROM ") + quoted(kDataTable);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql + QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT 1");
}

} // namespace plat::db::tablefile
