#pragma once
// The value rules of local table fields: what a value becomes when it is set on a field (cut to
// the width, blank as NULL, converted to the field's type), how it is stored and read back, and
// how a program reads it as text, integer or boolean, failing as the original run-time does.
#include <plat/db/sqlitestmt.h>
#include <plat/db/tabledef.h>

#include <QVariant>

namespace plat::db {

// The stored form of a value for a field: text cut to the width, empty text as null, text read
// as a number or True/False for those fields. Throws ConvertError for text of the wrong kind.
QVariant storedValue(const FieldDef& f, const QVariant& v);

// A value straight from column `col` of a statement's current row, in the field's own type.
QVariant columnValue(const FieldDef& f, const Statement& st, int col);

// Binds a value in the field's own type (as storedValue gives it) to parameter `i`.
void bindValue(Statement& st, int i, const FieldDef& f, const QVariant& v);

// The run-time's failure to convert a value: "Could not convert variant of type (…) into type
// (…)".
[[noreturn]] void convertError(const QVariant& v, const QString& to);

// Reading a field's value as a program asks for it. Text: "" for blank, True/False for a boolean.
QString displayText(const QVariant& v);
// As text, where a blank value fails (ConvertError).
QString requiredText(const QVariant& v);
// As an integer: true is -1, a float is rounded, text must be a valid integer; blank fails.
int integerValue(const QVariant& v);
// As a boolean: text must be True or False; blank fails.
bool booleanValue(const QVariant& v);

} // namespace plat::db
