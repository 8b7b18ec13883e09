/*
 * Runs every registered hook at a commit point and reports their plat::Error failures only after
 * all hooks have run. Hooks live in one process-wide list that registerCommitHook appends to in
 * order, skipping null and duplicate pointers.
 */
#include <plat/core/commitpoint.h>

#include <plat/core/errors.h>

#include <QList>

#include <exception>

namespace plat {
namespace {
QList<CommitHook>& hooks()
{
    static QList<CommitHook> list;
    return list;
}
} // namespace

void registerCommitHook(CommitHook hook)
{
    if (hook && !hooks().contains(hook))
        hooks().append(hook);
}

void commitPoint()
{
    // A copy, so a hook that registers another hook while running does not change the list of this
    // run.
    const QList<CommitHook> list = hooks();
    std::exception_ptr first;
    QString failures;
    int failed = 0;
    for (CommitHook h : list) {
        try {
            h();
        } catch (const Error& e) {
            // Only the first failure's exception is kept, so one failure rethrows with its own
            // type (a FileError stays a FileError), while two or more become one plain Error whose
            // text joins the messages, one per line.
            if (!failed++)
                first = std::current_exception();
            failures += (failures.isEmpty() ? QString() : QStringLiteral("\n")) + e.message();
        }
    }
    if (failed == 1)
        std::rethrow_exception(first);
    if (failed > 1)
        throw Error(failures);
}

} // namespace plat
