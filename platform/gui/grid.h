#pragma once
// The data-aware grid and its data source, in the manner of the original form library:
// the grid shows every field of the table the data source points at, one row per record in the
// table's current order; typing edits the current record, leaving the row posts it, Esc
// cancels; a failed post shows the standard error box and keeps the row in edit. The grid's
// current row follows the table cursor (also when program code moves it).
#include <plat/db/table.h>

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace plat {

namespace detail {
// Runs a data action of the grid or navigator: a failure shows the standard error box and gives
// false; a successful change is committed at once (the user's row is saved when it is left).
bool dataAction(const std::function<void()>& action);
} // namespace detail

// Joins grids and navigators to a table; programs point it at another table at run time.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    void setDataSet(db::Table* table);
    db::Table* dataSet() const;

signals:
    void dataSetChanged();

private:
    QPointer<db::Table> table_;
};

// Row model over the table cursor: rows are read on demand through the table's cache; a change
// of the table's rows is taken in one reset when the grid next synchronises, so that a program
// appending thousands of rows costs the grid nothing until the event loop runs.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);
    void setTable(db::Table* table);
    db::Table* table() const { return table_; }
    void markLayoutDirty() { layoutDirty_ = true; }
    bool layoutDirty() const { return layoutDirty_; }
    // Takes the table's current rows and values (a reset when rows changed).
    void refreshFromTable();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Display row <-> table: the unposted new row is shown at its insert position.
    qint64 recordIdForRow(int row) const;
    int tableRow() const;  // display row of the table's current record, -1 for none

private:
    QVariant cellValue(int row, int column) const;

    QPointer<db::Table> table_;
    QList<db::FieldDef> fields_;
    int rows_ = 0;
    bool layoutDirty_ = true;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    db::Table* table() const;
    GridModel* gridModel() const { return model_; }
    // Brings rows and the current row up to date with the table now (normally done once the
    // event loop runs after the table changed).
    void syncNow();

signals:
    // A click on a data cell, after the clicked row has become the current row.
    void cellClicked(int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class GridDelegate;
    void rebind();
    void scheduleSync();
    void syncIfPending();
    void adjustColumns();
    bool beginRowEdit();       // puts the table into edit for the grid's editor
    void moveToRow(int row, const QModelIndex& previous);
    void setCurrentQuietly(int row, int column);
    void confirmDelete();

    QPointer<DataSource> source_;
    QPointer<db::Table> bound_;
    GridModel* model_;
    bool syncPending_ = false;
    bool syncing_ = false;
    QList<db::FieldDef> shownFields_;
};

} // namespace plat
