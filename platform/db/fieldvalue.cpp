/*
 * Converts values between what a program sets on a local table field, what a SQLite statement
 * stores and returns, and what the program reads back. storedValue brings an incoming value into
 * the field's type. bindValue hands that stored form to a statement parameter, and columnValue
 * reads a column back in the same type. displayText, requiredText, integerValue and booleanValue
 * read a held value as the program asks. Conversion failures throw ConvertError.
 */
#include <plat/db/fieldvalue.h>

#include <plat/core/delphi.h>
#include <plat/core/errors.h>

namespace plat::db {

namespace {

// Types outside these cases are named Null in the message, e.g. a QDate.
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

} // namespace

// E.g. integerValue(QVariant()) throws "Could not convert variant of type (Null) into type
// (Integer)".
void convertError(const QVariant& v, const QString& to)
{
    throw ConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                           .arg(v.isNull() ? QStringLiteral("Null") : variantTypeName(v), to));
}

QVariant storedValue(const FieldDef& f, const QVariant& v)
{
    // Text into a text field, the common case: kept as it is when it fits.
    if (f.type == FieldType::String && v.metaType().id() == QMetaType::QString) {
        // The string is read in place, without converting a copy out of the variant.
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isEmpty())
            return QVariant();
        // A size of 0 or less means no limit. With size 10, "abcdefghijkl" is stored as
        // "abcdefghij".
        if (f.size > 0 && s.size() > f.size)
            return s.left(f.size);
        return v;
    }
    // Invalid and null values become null for every field type, so the switch only sees real
    // values.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool isText = v.metaType().id() == QMetaType::QString;
    switch (f.type) {
    case FieldType::String: {
        QString s;
        // Booleans become "True" or "False", not QVariant's lower-case "true" and "false".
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
            // Only the words True and False are accepted as text; "yes" throws.
            convertError(v, QStringLiteral("Boolean"));
        }
        // Non-text values use QVariant::toBool, so any nonzero number is true.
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

QVariant columnValue(const FieldDef& f, const Statement& st, int col)
{
    // A NULL column stays a null variant for every field type.
    if (st.isNull(col))
        return QVariant();
    switch (f.type) {
    case FieldType::String: return st.text(col);
    case FieldType::Integer: return int(st.int64(col));
    // Booleans are held as integers, and any nonzero value reads as true.
    case FieldType::Boolean: return st.int64(col) != 0;
    case FieldType::Float: return st.real(col);
    }
    return QVariant();
}

void bindValue(Statement& st, int i, const FieldDef& f, const QVariant& v)
{
    // Both an invalid and a null variant bind NULL.
    if (v.isNull()) {
        st.bindNull(i);
        return;
    }
    switch (f.type) {
    case FieldType::String:
        // The buffer's values are text already: bound where they lie, without a copy.
        if (v.metaType().id() == QMetaType::QString)
            st.bindText(i, *static_cast<const QString*>(v.constData()));
        else
            st.bindText(i, v.toString());
        return;
    case FieldType::Integer: st.bindInt(i, v.toLongLong()); return;
    // Booleans are written as 1 or 0, which columnValue's nonzero test reads back.
    case FieldType::Boolean: st.bindInt(i, v.toBool() ? 1 : 0); return;
    case FieldType::Float: st.bindDouble(i, v.toDouble()); return;
    }
    st.bindNull(i);
}

QString displayText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString requiredText(const QVariant& v)
{
    // This is where it differs from displayText, which gives "" for the same value.
    if (v.isNull())
        convertError(v, QStringLiteral("String"));
    return displayText(v);
}

int integerValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return int(v.toLongLong());
    // True is -1 here as well, matching storedValue.
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::Double: return qRound(v.toDouble());
    case QMetaType::QString: return StrToInt(v.toString());
    // A blank value has no type id and lands here, reported as Null.
    default: convertError(v, QStringLiteral("Integer"));
    }
}

bool booleanValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::QString:
        if (SameText(v.toString(), QStringLiteral("True")))
            return true;
        if (SameText(v.toString(), QStringLiteral("False")))
            return false;
        // convertError never returns, so other text throws here and does not fall into the default
        // case. A double is refused too: booleanValue(1.0) throws "(Double) into type (Boolean)".
        convertError(v, QStringLiteral("Boolean"));
    default: convertError(v, QStringLiteral("Boolean"));
    }
}

} // namespace plat::db
