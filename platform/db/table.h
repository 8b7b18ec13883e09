#pragma once
// The cursor on a local table (the engine's "Paradox" tables), like the original table component:
// a table named by alias and file name, opened, walked in the order of its current index,
// searched by key, and edited through a buffer that Post writes.
//
// Posts are batched in a transaction that is committed at the next commit point (see
// plat/db/txnregistry.h) and before the cursor re-reads the order, so a posted row stays posted
// when a later row fails.
//
// The pieces it is built from: the alias store (engine.h), the definitions (tabledef.h), the
// file format (tablefile.h), the value rules (fieldvalue.h), the row order (roworder.h), the key
// search (keysearch.h) and the commit registry (txnregistry.h).
#include <plat/db/dataset.h>
#include <plat/db/engine.h>
#include <plat/db/tabledef.h>
#include <plat/db/txnregistry.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace plat::db {

class Table : public QObject {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    void setDatabaseName(const QString& alias);
    QString databaseName() const;
    void setTableName(const QString& name); // relative to the alias folder; ".db" when no extension
    QString tableName() const;
    QString filePath() const;               // Windows form of the table file

    QList<FieldDef>& fieldDefs();
    QList<IndexDef>& indexDefs();

    bool exists() const;       // the table file is present in the alias folder
    void createTable();        // from the definitions; throws DbError
    void open();               // throws DbError (missing file, not a table of ours, unknown alias)
    void close();              // cancels a pending edit, commits pending posts
    bool active() const;
    bool readOnly() const;     // the file has the read-only attribute

    QList<FieldDef> fields() const;         // the open table's fields
    void setIndexName(const QString& name); // "" = primary index; reorders, keeps the current row
    QString indexName() const;

    int recordCount();
    bool isEmpty();
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recNo() const;        // 0-based position in the current order, -1 when empty
    void moveTo(int row);     // 0-based

    // Field access on the current record (the edit buffer while editing or inserting).
    // Names match without regard to case; an unknown name throws DbError.
    QVariant value(const QString& field) const;      // null QVariant for a blank field
    QString asString(const QString& field) const;    // "" for blank
    // A blank value read as text fails like the run-time's variant conversion (ConvertError).
    QString textValue(const QString& field) const;
    int asInteger(const QString& field) const;       // blank -> ConvertError
    bool asBoolean(const QString& field) const;      // blank -> ConvertError
    bool isNull(const QString& field) const;
    // Needs Edit or Insert state (DbError NotEditing). Text longer than the field is cut; empty
    // text becomes blank (null).
    void setValue(const QString& field, const QVariant& v);

    State state() const;
    void append();   // Insert state with an empty buffer; the new row shows after the last one
    void insert();   // the same, the new row showing at the current position (navigator, grid)
    void edit();     // Edit state on the current record
    void post();     // KeyViolation ("Key violation."), RequiredField ("Field '<name>' must have a value.")
    void cancel();
    void deleteRecord();
    void refresh();

    // Like the original dataset's DisableControls and EnableControls (calls nest): while the
    // controls are disabled, the signals below wait, and each that waited is sent once when the
    // last enableControls comes, or sooner at a commit point (before any message, after every
    // handler), so that a grid never shows old rows behind a message box. A program posting
    // thousands of rows then signals its grid once, not for every value.
    void disableControls();
    void enableControls();

    // Key search on the current index: exact match becomes current (true), else the cursor stays.
    bool findKey(const QVariantList& keys);
    // First row whose key is >= the given values (partial keys allowed); last row when none.
    void findNearest(const QVariantList& keys);

    // For the grid: whether the edit buffer holds changes; whether the table may be changed.
    bool modified() const;
    bool canModify() const;
    // Display position of the unposted new row while inserting, else -1.
    int insertRow() const;
    // Values of the stored row at a position of the current order, without moving the cursor
    // (empty when out of range).
    QVariantList recordAt(int row) const;
    // Identity of a stored row (its row id), stable while the order changes; -1 for none.
    qint64 recordId() const;
    qint64 recordIdAt(int row) const;
    bool gotoRecordId(qint64 id);   // false (cursor unchanged) when no such row

signals:
    void stateChanged();
    void currentChanged();    // the current row moved or its values changed
    void layoutReset();       // rows were added, removed or reordered; the table opened or closed

private:
    static void sendAllWaitingSignals();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The controls of a table disabled for a scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Table* table) : table_(table) { table_->disableControls(); }
    ~ControlsDisabled() { table_->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Table* table_;
};

} // namespace plat::db
