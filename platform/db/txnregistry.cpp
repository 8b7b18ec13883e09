/*
 * Keeps a process-wide list of open table write transactions: enlist adds one and registers
 * commitAll as a commit hook, withdraw removes it, and commitAll commits each in turn, gathering
 * failures instead of stopping at the first.
 */
#include <plat/db/txnregistry.h>

#include <plat/core/commitpoint.h>
#include <plat/db/dataset.h>

#include <QList>

namespace plat::db {

namespace {

QList<PendingTransaction*>& pending()
{
    static QList<PendingTransaction*> list;
    return list;
}

} // namespace

void commitAll()
{
    // Copy: committing unregisters.
    const QList<PendingTransaction*> owners = pending();
    QString failures;
    for (PendingTransaction* o : owners) {
        try {
            o->commitPending();
        } catch (const Error& e) {
            // Messages are joined one per line; the empty check keeps a newline off the front of
            // the first.
            failures += (failures.isEmpty() ? QString() : QStringLiteral("\n")) + e.message();
        }
    }
    if (!failures.isEmpty())
        throw DbError(DbError::General, failures);
}

PendingTransaction::~PendingTransaction()
{
    // Withdrawing here keeps the list from holding a pointer to a destroyed transaction.
    withdraw();
}

void PendingTransaction::commitOthersOnFile()
{
    const QList<PendingTransaction*> owners = pending();
    for (PendingTransaction* o : owners)
        if (o != this && o->txnFile == txnFile)
            o->commitPending();
}

void PendingTransaction::enlist()
{
    pending().append(this);
    registerCommitHook(&commitAll);
}

void PendingTransaction::withdraw()
{
    pending().removeAll(this);
}

} // namespace plat::db
