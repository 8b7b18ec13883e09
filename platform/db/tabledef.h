#pragma once
// The definitions of a local table: its fields and indexes, as a program declares them before
// creating the table and as an open table reports them.
#include <plat/db/dataset.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace plat::db {

enum class FieldType { String, Integer, Boolean, Float };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;          // characters, for String
    bool required = false;
};

struct IndexDef {
    QString name;          // empty for the primary index
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool caseInsensitive = false;
};

// Position of the field with that name, without regard to case; -1 when there is none.
int findField(const QList<FieldDef>& fields, const QString& name);

// Checks definitions and works out each index's field positions. Index fields given as
// "Last;First" are split into one name each, and a primary index is always unique. Throws
// DbError of `kind`, its message `what` followed by the reason.
QList<QList<int>> validateDefinitions(const QList<FieldDef>& fields, QList<IndexDef>& indexes,
                                      DbError::Kind kind, const QString& what);

} // namespace plat::db
