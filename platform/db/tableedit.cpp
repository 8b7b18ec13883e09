// Editing through a table cursor: the record buffer of an edit or insert, posting it, cancelling
// it, and deleting the current row.
#include <plat/db/tableimpl.h>

#include <algorithm>

namespace plat::db {

// The field name is resolved before the state check, so an unknown name throws even outside Edit
// or Insert. storedValue converts v by the field's definition before the buffer takes it.
void Table::setValue(const QString& field, const QVariant& v)
{
    const int i = d->fieldIndex(field);
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode."));
    d->buffer[i] = storedValue(d->fields[i], v);
    d->isModified = true;
    d->notifyCurrent();
}

State Table::state() const { return d->state; }

void Table::append()
{
    d->checkBrowseMode();
    d->checkCanModify();
    // Remembered so that cancel can put the cursor back on the row that was current before the
    // insert began.
    d->insertReturnId = d->curId;
    d->insertAtEnd = true;
    d->insertPos = -1;
    d->buffer = d->blankRecord();
    d->isModified = false;
    d->setState(State::Insert);
    d->notifyLayout();
    d->notifyCurrent();
}

void Table::insert()
{
    d->checkBrowseMode();
    d->checkCanModify();
    d->insertReturnId = d->curId;
    d->insertAtEnd = false;
    // The new row shows at the current row's position, or at 0 when there is no current row; max
    // also covers a position of -1.
    d->insertPos = std::max(0, d->curId >= 0 ? d->position(d->curId) : 0);
    d->buffer = d->blankRecord();
    d->isModified = false;
    d->setState(State::Insert);
    d->notifyLayout();
    d->notifyCurrent();
}

void Table::edit()
{
    d->checkActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    d->checkCanModify();
    // Editing an empty table starts an append instead, so a grid on an empty table can be typed
    // into.
    if (d->curId < 0 && d->count() == 0) {
        append();
        return;
    }
    d->buffer = d->record(d->curId);
    d->isModified = false;
    d->setState(State::Edit);
    d->notifyCurrent();
}

void Table::post()
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(DbError::NotEditing, QStringLiteral("Dataset not in edit or insert mode."));
    d->checkCanModify();
    // Required fields are checked before anything is written, so a failed check leaves the file
    // and the buffer untouched.
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].required && d->buffer[i].isNull())
            throw DbError(DbError::RequiredField, QStringLiteral("Field '%1' must have a value.").arg(d->fields[i].name));

    const bool inserting = d->state == State::Insert;
    // Only a change of an ordering field moves an edited row.
    bool reordered = true;
    if (!inserting) {
        const Record old = d->record(d->curId);
        reordered = false;
        for (int idx : {d->current, d->primary})
            if (idx >= 0)
                for (int c : d->indexCols[idx])
                    if (old[c] != d->buffer[c])
                        reordered = true;
    }
    Statement& qry = inserting ? d->qInsert : d->qUpdate;
    for (int i = 0; i < d->fields.size(); ++i)
        bindValue(qry, i, d->fields[i], d->buffer[i]);
    if (!inserting)
        qry.bindId(d->fields.size(), d->curId);
    // The write joins the batched transaction that the commit registry commits later.
    d->beginTxn();
    if (qry.step() != SQLITE_DONE) {
        const int code = qry.extendedCode();
        const QString why = qry.error();
        // The statement is reset before throwing, so it can be stepped again on the next post.
        qry.reset();
        if (isKeyViolation(code))
            throw DbError(DbError::KeyViolation, QStringLiteral("Key violation."));
        throw DbError(DbError::General, QStringLiteral("Cannot save the record in %1: %2").arg(d->winFile, why));
    }
    if (inserting) {
        d->curId = sqlite3_last_insert_rowid(qry.db());
        // A negative knownRows means the count is not known yet, so it is left for a later count.
        if (d->knownRows >= 0)
            ++d->knownRows;
    }
    qry.reset();
    // An edited row's values replace what was read; a new row is read when it is asked for (an
    // import asks for none of its rows), under an id that a deleted row may have had before.
    if (inserting)
        d->cache.remove(d->curId);
    else
        d->remember(d->curId, d->buffer);
    d->forgetFound();
    if (reordered)
        d->order.markDirty();
    d->buffer.clear();
    d->isModified = false;
    d->bof = d->eof = false;
    d->setState(State::Browse);
    if (reordered)
        d->notifyLayout();
    d->notifyCurrent();
}

void Table::cancel()
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    // Cancelling an insert returns to the row that was current when append or insert began;
    // cancelling an edit stays on the edited row.
    const bool inserting = d->state == State::Insert;
    if (inserting)
        d->curId = d->insertReturnId;
    d->buffer.clear();
    d->isModified = false;
    d->setState(State::Browse);
    if (inserting)
        d->notifyLayout();
    d->notifyCurrent();
}

void Table::deleteRecord()
{
    d->checkActive();
    // A row still being inserted was never written, so deleting it only discards it. An edit is
    // cancelled first, and then the stored row is deleted.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    d->checkCanModify();
    if (d->curId < 0)
        throw DbError(DbError::General, QStringLiteral("Cannot perform this operation on an empty dataset."));
    // Taken before the row is removed, so the cursor can stay at the same place.
    const int pos = d->position(d->curId);
    d->beginTxn();
    d->qDelete.bindId(0, d->curId);
    if (d->qDelete.step() != SQLITE_DONE) {
        const QString why = d->qDelete.error();
        d->qDelete.reset();
        throw DbError(DbError::General, QStringLiteral("Cannot delete the record in %1: %2").arg(d->winFile, why));
    }
    d->qDelete.reset();
    d->cache.remove(d->curId);
    d->forgetFound();
    if (d->knownRows > 0)
        --d->knownRows;
    // The others keep their order.
    if (pos >= 0)
        d->order.erase(pos);
    if (d->order.empty()) {
        d->curId = -1;
        d->bof = d->eof = true;
    } else {
        // With 5 rows, deleting position 4 leaves 4 rows and min(4, 3) = 3, so the new last row
        // becomes current. Deleting position 2 makes the row that followed it current at position
        // 2.
        d->curId = d->order.at(std::min(std::max(pos, 0), d->order.size() - 1));
        d->bof = d->eof = false;
    }
    d->notifyLayout();
    d->notifyCurrent();
}

bool Table::modified() const { return d->isModified; }

bool Table::canModify() const { return d->active && !d->readOnly; }

int Table::insertRow() const
{
    if (!d->active || d->state != State::Insert)
        return -1;
    // Appending shows the new row after the last stored row. Inserting clamps the remembered
    // position to the current count.
    return d->insertAtEnd ? d->count() : std::min(d->insertPos, d->count());
}

} // namespace plat::db
