// The statement hook of the SQL layer. It lives apart from the SQL connection, so that a program
// whose application object sets the hook but that opens only local tables links neither the
// connection nor the MariaDB client library (and loads neither when it starts).
#include <plat/db/sqldb.h>
#include <plat/db/sqldetail.h>

namespace plat::db {

namespace {

StatementHook& hookState()
{
    static StatementHook hook;
    return hook;
}

} // namespace

void setStatementHook(StatementHook hook)
{
    hookState() = std::move(hook);
}

const StatementHook& statementHook()
{
    return hookState();
}

namespace detail {

// Asks the statement hook; a refusal fails the statement before anything is sent.
void askStatementHook()
{
    const StatementHook& hook = hookState();
    if (hook && !hook())
        throw DbError(DbError::General, QStringLiteral("Operation aborted"));
}

} // namespace detail

} // namespace plat::db
