#include <plat/db/mysqlstmt.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat::db::detail {

namespace {

// Statements kept per link: a batch needs a lookup and a write or two; an edit's UPDATE names the
// fields it changes, so a few shapes come and go.
constexpr size_t kKept = 16;

// The client library's connection under an open QMYSQL database.
MYSQL* linkOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || (qstrcmp(v.typeName(), "st_mysql*") != 0 && qstrcmp(v.typeName(), "MYSQL*") != 0))
        return nullptr;
    return *static_cast<MYSQL* const*>(v.constData());
}

QSqlError stmtError(MYSQL_STMT* s)
{
    return QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(mysql_stmt_error(s)),
                     QSqlError::StatementError, QString::number(mysql_stmt_errno(s)));
}

// One value as the server takes it: text (and bytes) as a string in the connection's character
// set, numbers as numbers, an invalid variant as NULL; what else a row can hold, as its text.
struct Param {
    QByteArray bytes;
    long long integer = 0;
    double real = 0;
    unsigned long length = 0;
};

void bindValue(const QVariant& v, Param& p, MYSQL_BIND& b)
{
    std::memset(&b, 0, sizeof b);
    auto text = [&](QByteArray bytes) {
        p.bytes = std::move(bytes);
        p.length = static_cast<unsigned long>(p.bytes.size());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = p.bytes.data();
        b.buffer_length = p.length;
        b.length = &p.length;
    };
    if (!v.isValid()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        text(v.toString().toUtf8());
        break;
    case QMetaType::QByteArray:
        text(v.toByteArray());
        break;
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        p.integer = v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        break;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        p.integer = static_cast<long long>(v.toULongLong());
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        b.is_unsigned = 1;
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        p.real = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &p.real;
        break;
    case QMetaType::QDate:
        text(v.toDate().toString(Qt::ISODate).toLatin1());
        break;
    case QMetaType::QTime:
        text(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1());
        break;
    case QMetaType::QDateTime:
        text(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1());
        break;
    default:
        text(v.toString().toUtf8());
        break;
    }
}

// A column's value, from the text the client library gives for it, as Qt's MySQL driver reads
// the same column of a plain query (numbers of any exact kind at high precision as their text,
// text with the binary attribute as bytes), so both ways of running a statement read alike.
QVariant columnValue(const MYSQL_FIELD& f, const char* data, unsigned long length)
{
    const QByteArray raw = QByteArray::fromRawData(data, static_cast<qsizetype>(length));
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
        return isUnsigned ? QVariant(raw.toUInt()) : QVariant(raw.toInt());
    case MYSQL_TYPE_YEAR:
        return QVariant(raw.toInt());
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? QVariant(raw.toULongLong()) : QVariant(raw.toLongLong());
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TIME:
        return QString::fromLatin1(raw);
    case MYSQL_TYPE_DATE:
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_GEOMETRY:
        if (f.flags & BINARY_FLAG)
            return QByteArray(data, static_cast<qsizetype>(length));
        return QString::fromUtf8(raw);
    default:
        return QString::fromUtf8(raw);
    }
}

// Reads the result set of an executed statement whole, every column taken as its text.
bool readRows(MYSQL_STMT* s, unsigned columns, StatementResult& result, QSqlError& error)
{
    if (mysql_stmt_store_result(s)) {
        error = stmtError(s);
        return false;
    }
    const MYSQL_FIELD* fields = mariadb_stmt_fetch_fields(s);
    result.select = true;
    result.fields.reserve(columns);
    for (unsigned i = 0; i < columns; ++i)
        result.fields.append(QString::fromUtf8(fields[i].name, fields[i].name_length));
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<QByteArray> buffers(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns), truncated(columns);
    for (unsigned i = 0; i < columns; ++i) {
        buffers[i].resize(std::clamp<qsizetype>(qsizetype(fields[i].length) + 1, 32, 1024));
        MYSQL_BIND& b = binds[i];
        std::memset(&b, 0, sizeof b);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = buffers[i].data();
        b.buffer_length = static_cast<unsigned long>(buffers[i].size());
        b.length = &lengths[i];
        b.is_null = &nulls[i];
        b.error = &truncated[i];
    }
    bool ok = !mysql_stmt_bind_result(s, binds.data());
    while (ok) {
        const int rc = mysql_stmt_fetch(s);
        if (rc == MYSQL_NO_DATA)
            break;
        if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
            ok = false;
            break;
        }
        QVariantList row;
        row.reserve(columns);
        for (unsigned i = 0; i < columns; ++i) {
            if (nulls[i]) {
                row.append(QVariant());
                continue;
            }
            if (lengths[i] > binds[i].buffer_length) {
                // Longer than its buffer: fetched again whole into one that fits.
                QByteArray whole(qsizetype(lengths[i]), Qt::Uninitialized);
                MYSQL_BIND b = binds[i];
                b.buffer = whole.data();
                b.buffer_length = lengths[i];
                if (mysql_stmt_fetch_column(s, &b, i, 0)) {
                    ok = false;
                    break;
                }
                row.append(columnValue(fields[i], whole.constData(), lengths[i]));
                continue;
            }
            row.append(columnValue(fields[i], buffers[i].constData(), lengths[i]));
        }
        if (ok)
            result.rows.append(row);
    }
    if (!ok)
        error = stmtError(s);
    mysql_stmt_free_result(s);
    return ok;
}

} // namespace

struct PreparedStatements::Impl {
    struct Kept {
        QString text;
        MYSQL_STMT* stmt = nullptr;
        unsigned long params = 0;
        quint64 used = 0;
    };
    MYSQL* link = nullptr;
    unsigned long thread = 0;   // the server's id of the connection they were prepared on
    std::vector<Kept> kept;
    quint64 clock = 0;

    void closeAll()
    {
        for (const Kept& k : kept)
            mysql_stmt_close(k.stmt);
        kept.clear();
    }

    // The statement of `text` on `mysql`, prepared now when it is not kept; null with `error`
    // when the server refuses it.
    Kept* statement(MYSQL* mysql, const QString& text, QSqlError& error)
    {
        // A link opened anew, or connected again by the client library: the server has
        // forgotten the statements of the one before.
        if (mysql != link || mysql_thread_id(mysql) != thread) {
            closeAll();
            link = mysql;
            thread = mysql_thread_id(mysql);
        }
        auto at = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.text == text; });
        if (at != kept.end()) {
            at->used = ++clock;
            return &*at;
        }
        MYSQL_STMT* s = mysql_stmt_init(mysql);
        if (!s) {
            error = QSqlError(QStringLiteral("Unable to prepare statement"), QString::fromUtf8(mysql_error(mysql)),
                              QSqlError::StatementError, QString::number(mysql_errno(mysql)));
            return nullptr;
        }
        const QByteArray utf8 = text.toUtf8();
        if (mysql_stmt_prepare(s, utf8.constData(), static_cast<unsigned long>(utf8.size()))) {
            error = stmtError(s);
            mysql_stmt_close(s);
            return nullptr;
        }
        if (kept.size() >= kKept) {
            auto oldest = std::min_element(kept.begin(), kept.end(),
                                           [](const Kept& a, const Kept& b) { return a.used < b.used; });
            mysql_stmt_close(oldest->stmt);
            kept.erase(oldest);
        }
        kept.push_back({text, s, mysql_stmt_param_count(s), ++clock});
        return &kept.back();
    }

    void forget(MYSQL_STMT* s)
    {
        auto at = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.stmt == s; });
        if (at != kept.end()) {
            mysql_stmt_close(at->stmt);
            kept.erase(at);
        }
    }
};

PreparedStatements::PreparedStatements() : d(std::make_unique<Impl>()) {}

PreparedStatements::~PreparedStatements()
{
    clear();
}

bool PreparedStatements::run(const QSqlDatabase& link, const QString& text, const QVariantList& values,
                             StatementResult& result, QSqlError& error)
{
    MYSQL* mysql = linkOf(link);
    if (!mysql)
        throw DbError(DbError::General, QStringLiteral("Database not connected"));
    for (int attempt = 0;; ++attempt) {
        Impl::Kept* k = d->statement(mysql, text, error);
        if (!k)
            return false;
        if (k->params > static_cast<unsigned long>(values.size()))
            throw DbError(DbError::General, QStringLiteral("No value given for a parameter"));
        if (k->params < static_cast<unsigned long>(values.size()))
            throw DbError(DbError::General, QStringLiteral("More values given than the statement has parameters"));
        std::vector<Param> params(values.size());
        std::vector<MYSQL_BIND> binds(values.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            bindValue(values[i], params[i], binds[i]);
        MYSQL_STMT* s = k->stmt;
        if ((!binds.empty() && mysql_stmt_bind_param(s, binds.data())) || mysql_stmt_execute(s)) {
            error = stmtError(s);
            if (mysql_stmt_errno(s) != ER_UNKNOWN_STMT_HANDLER)
                return false;
            // The server does not know the statement (the client library connected again while
            // sending it): it did not run; prepared anew, it is sent once more.
            d->forget(s);
            if (attempt == 0)
                continue;
            return false;
        }
        result = StatementResult();
        const unsigned columns = mysql_stmt_field_count(s);
        if (columns > 0)
            return readRows(s, columns, result, error);
        result.affected = static_cast<int>(mysql_stmt_affected_rows(s));
        const my_ulonglong id = mysql_stmt_insert_id(s);
        if (id)
            result.insertId = QVariant(qulonglong(id));
        return true;
    }
}

void PreparedStatements::clear()
{
    if (d->link && !d->kept.empty()) {
        // A statement closed on a link that is gone would have the client library connect again
        // only to close it.
        my_bool off = 0;
        mysql_optionsv(d->link, MYSQL_OPT_RECONNECT, &off);
    }
    d->closeAll();
    d->link = nullptr;
    d->thread = 0;
}

} // namespace plat::db::detail
