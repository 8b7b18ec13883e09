#pragma once
// The local table file format: where a table's file lies, how it is created, how an open file
// is recognised as ours and its definitions read back, and the text of the statements on it.
//
// One table is one SQLite file named as the table (Picture.db, PageDM.DB) in the folder of its
// alias. Inside, one SQL table under a fixed name plus a small meta table that marks the file as
// ours and holds the field and index definitions. Columns are named by position; the field names
// live only in the meta table, so no name a program or a file supplies ever becomes part of a
// statement. Rollback journal, not WAL: one file at rest.
#include <plat/db/tabledef.h>

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace plat::db::tablefile {

// The Windows path of a table: the folder of its alias (or a folder given in its place) and
// the name, ".db" added when it has no extension. Throws DbError for an unknown alias, an SQL
// alias, or no name.
QString windowsPath(const QString& alias, const QString& tableName);
// The file name alone, as messages name it.
QString shortName(const QString& tableName);

// Creates the table file `win` from the definitions, built beside it and renamed over it so a
// failure leaves no half-made table. Throws DbError ("Cannot create table <win>: <why>").
void create(const QString& win, const QList<FieldDef>& fields, const QList<IndexDef>& indexes);

// A new connection name for one open file.
QString newConnectionName();

// The definitions of an open table file.
struct Layout {
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    QList<QList<int>> indexCols;  // field positions of each index
    int primary = -1;             // position of the primary index in `indexes`
};
// Reads them from the meta table; DbError NotATable ("<name> is not a table file…") when the
// file is not one of ours or its definitions do not hold.
Layout readLayout(const QSqlDatabase& db, const QString& name);

// An identifier in double quotes.
QString quoted(const QString& identifier);
// The column of a field, by its position.
QString column(int field);
// The statements of an open table, for `fieldCount` fields; rows are named by rowid.
QString selectRowSql(int fieldCount);   // ? = rowid
QString insertRowSql(int fieldCount);   // ? per field
QString updateRowSql(int fieldCount);   // ? per field, then rowid
QString deleteRowSql();                 // ? = rowid
QString rowIdsSql(const QString& where, const QString& orderBy); // where may be empty
// The first row that meets `where` in `orderBy`: its rowid, then the fields `fields`.
QString firstRowSql(const QList<int>& fields, const QString& where, const QString& orderBy);

} // namespace plat::db::tablefile
