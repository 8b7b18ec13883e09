/*
 * Finds the sqlite3 connection beneath a Qt QSQLITE database, picks the clearest text of a Qt SQL
 * error, and implements the prepare, text-binding and finalize parts of Statement. Each
 * parameter's UTF-8 buffer lives in texts_ and is handed to SQLite with SQLITE_STATIC, so finalize
 * drops those buffers only after the statement that points at them is gone.
 */
#include <plat/db/sqlitestmt.h>

#include <QSqlDriver>
#include <QVariant>

#include <cstring>

namespace plat::db {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // A database without a driver gives an invalid variant here, and the function then returns
    // null.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a QVariant whose type name says which C handle it wraps; only
    // "sqlite3*" is unwrapped, so any other driver's handle yields null.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

QString describeSql(const QSqlError& e)
{
    // Database text comes first, then driver text; when both are blank after trimming, the
    // combined text() is returned.
    const QString db = e.databaseText().trimmed();
    if (!db.isEmpty())
        return db;
    const QString driver = e.driverText().trimmed();
    return driver.isEmpty() ? e.text() : driver;
}

bool Statement::prepare(sqlite3* db, const QString& sql, QString& error)
{
    // Finalizing first means re-preparing a Statement drops the old statement and its bound
    // buffers instead of leaking them.
    finalize();
    db_ = db;
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite this statement will be reused many times; on failure
    // finalize runs again so valid() reports false.
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)
        != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        finalize();
        return false;
    }
    return true;
}

void Statement::bindText(int i, QStringView s)
{
    // The vector grows to the highest index bound so far: binding parameter 3 first makes four
    // empty buffers.
    if (size_t(i) >= texts_.size())
        texts_.resize(size_t(i) + 1);
    QByteArray& utf8 = texts_[size_t(i)];
    // At most three bytes for each UTF-16 unit; a buffer that is large enough is kept as it is.
    if (utf8.size() < s.size() * 3)
        utf8.resize(s.size() * 3);
    char* const start = utf8.data();
    char* d = start;
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    while (p != end) {
        // Plain ASCII, four units at a time.
        if (end - p >= 4) {
            quint64 w;
            std::memcpy(&w, p, 8);
            // The mask keeps the top nine bits of each 16-bit unit, so a zero result means all
            // four units are below 0x80 and copy straight to single bytes.
            if ((w & 0xFF80FF80FF80FF80ULL) == 0) {
                d[0] = char(p[0]);
                d[1] = char(p[1]);
                d[2] = char(p[2]);
                d[3] = char(p[3]);
                d += 4;
                p += 4;
                continue;
            }
        }
        // Example of the two-byte case: U+00E9 becomes 0xC3 0xA9.
        const char16_t c = *p++;
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            // Example: the pair for U+1F600 becomes F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *d++ = char(0xF0 | (u >> 18));
            *d++ = char(0x80 | ((u >> 12) & 0x3F));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *d++ = '?';  // half a pair, as QString::toUtf8 writes it
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    // The length passed is the number of bytes written, not the buffer's size; SQLITE_STATIC
    // requires the buffer to stay untouched until this parameter is bound again or the statement
    // is finalized.
    sqlite3_bind_text(stmt_, i + 1, start, int(d - start), SQLITE_STATIC);
}

void Statement::finalize()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    // The buffers are cleared only after sqlite3_finalize, once SQLite no longer points into them.
    texts_.clear();
}

} // namespace plat::db
