#pragma once
// Pending transactions of the open tables, committed together at commit points.
//
// A table batches its posts in a write transaction instead of committing each row (a commit
// costs a disk sync). The transaction joins this registry when it begins; commitAll(), which the
// registry adds as a core commit point (plat/core/commitpoint.h), commits every one of them:
// the dialog service runs it before any message is shown, the handler guard after every handler.
#include <QString>

namespace plat::db {

// Commits every pending posted row of every open table. Each failure is reported after the
// others have been committed (DbError with the messages, one a line).
void commitAll();

// An open write transaction on one table file.
class PendingTransaction {
public:
    virtual ~PendingTransaction();
    // Commits and leaves the registry; nothing when no transaction is open. Throws DbError.
    virtual void commitPending() = 0;

protected:
    // Before beginning: another cursor's open transaction on the same file would hold the write
    // lock this one needs, so it is committed first.
    void commitOthersOnFile();
    // After beginning: joins the registry (and makes sure commitAll is a commit point).
    void enlist();
    // After committing or rolling back.
    void withdraw();

    QString txnFile; // host path of the table file
};

} // namespace plat::db
