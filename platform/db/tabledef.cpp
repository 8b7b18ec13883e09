/*
 * Checks field and index definitions and resolves each index's field names to field positions.
 * validateDefinitions first splits and trims every index's field list, then looks each name up
 * with findField, which matches without regard to case and returns the first hit. It throws on the
 * first problem it finds, using the DbError kind and message prefix the caller passes in. Because
 * it rewrites the indexes in place, the caller's definitions come back normalized.
 */
#include <plat/db/tabledef.h>

namespace plat::db {

namespace {

// "Last;First" and {"Last", "First"} name the same index fields.
QStringList indexFieldNames(const QStringList& fields)
{
    // Parts are trimmed and empty parts dropped, so {"Last;First", " Mid ;"} gives {"Last",
    // "First", "Mid"}.
    QStringList out;
    for (const QString& f : fields)
        for (const QString& part : f.split(QLatin1Char(';')))
            if (!part.trimmed().isEmpty())
                out.append(part.trimmed());
    return out;
}

} // namespace

int findField(const QList<FieldDef>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<QList<int>> validateDefinitions(const QList<FieldDef>& fs, QList<IndexDef>& ixs, DbError::Kind kind,
                                      const QString& what)
{
    auto fail = [&](const QString& why) { throw DbError(kind, what + why); };
    if (fs.isEmpty())
        fail(QStringLiteral("no fields defined."));
    for (int i = 0; i < fs.size(); ++i) {
        if (fs[i].name.trimmed().isEmpty())
            fail(QStringLiteral("a field has no name."));
        // findField returns the earliest match, so "Name" followed later by "NAME" finds the
        // earlier position and fails here as a duplicate.
        if (findField(fs, fs[i].name) != i)
            fail(QStringLiteral("duplicate field name '%1'.").arg(fs[i].name));
        // Only String fields have their size checked; other types accept any size.
        if (fs[i].type == FieldType::String && (fs[i].size < 1 || fs[i].size > 255))
            fail(QStringLiteral("invalid size %1 of field '%2'.").arg(fs[i].size).arg(fs[i].name));
    }
    QList<QList<int>> cols;
    int primaries = 0;
    for (IndexDef& ix : ixs) {
        ix.fields = indexFieldNames(ix.fields);
        if (ix.primary) {
            ++primaries;
            // Forced even when the caller left unique false.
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

} // namespace plat::db
