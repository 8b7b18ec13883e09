#pragma once
// Server-side prepared statements on the link that Qt's MySQL driver opened.
//
// A statement with values is prepared once per link and then executed with its values bound:
// one round trip per execution. Qt's driver resets its prepared statements on the server before
// every execution, which costs a second one; so the statements are kept here, on the client
// library's own interface, below the driver.
#include <plat/db/sqldetail.h>

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

namespace plat::db::detail {

// The statements prepared on one link, each distinct text once; the least recently used one is
// closed when too many are kept. They belong to the link: clear() closes them before the link
// closes, and a link opened again (or connected again by the client library underneath) starts
// with none.
class PreparedStatements {
public:
    PreparedStatements();
    ~PreparedStatements();
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    // Runs `text` with `values` bound to its placeholders on the open link. A failure of the
    // server or the connection returns false with its error; a statement whose placeholders do
    // not match the values throws DbError.
    bool run(const QSqlDatabase& link, const QString& text, const QVariantList& values, StatementResult& result,
             QSqlError& error);
    // Closes every statement, just before the link closes. On a link that is gone nothing is
    // sent, and the client library is kept from connecting again to send it.
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace plat::db::detail
