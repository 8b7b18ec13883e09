/*
 * Binds a QTableView to a db::Table. DataSource names the table, GridModel reads rows and values
 * from it on demand, and GridDelegate opens and paints cells. DBGrid turns the user's row moves
 * and keys into table calls such as edit, post, cancel, insert, append and deleteRecord. Table
 * signals only set a pending flag and queue one syncNow. syncNow resets the model when its layout
 * is dirty, sizes the columns when the field names change, and puts the current cell on the
 * table's record without starting a move back. Each data change runs through dataAction, which
 * commits after the action succeeds.
 */
#include <plat/gui/grid.h>

#include <plat/gui/dialogs.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QTimer>

namespace plat {

namespace detail {

bool dataAction(const std::function<void()>& action)
{
    // commitAll runs only after the action returns, and an exception from it is caught like the
    // action's own. Abort gives false with no message. Error shows its message, and other standard
    // exceptions show what() decoded in the local 8-bit encoding.
    try {
        action();
        db::commitAll();
        return true;
    } catch (const Abort&) {
        return false;
    } catch (const Error& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace detail

namespace {

QString displayText(const QVariant& v)
{
    // Null gives an empty cell. Booleans become "True" or "False". Doubles keep up to 15
    // significant digits, so 0.1 shows as "0.1". setData compares against this same text to detect
    // an unchanged value.
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// Size of the record indicator's triangle, from the grid's font.
int indicatorSize(const QFontMetrics& fm)
{
    // Two thirds of the ascent, made odd by setting the low bit, and at least 5. For example,
    // ascent 13 gives 26 / 3 = 8, then 8 | 1 = 9. An odd size gives the triangle a single middle
    // row for its tip.
    return std::max(5, (fm.ascent() * 2 / 3) | 1);
}

// The record indicator column. Its width is fixed, so its size hint needs no look at the rows
// (QHeaderView would measure the captions of a few hundred rows after every reset). The
// indicator of the current row is drawn, not written: the header writes a highlighted section
// in the bold face, one more face to load for a single glyph.
class RowIndicatorHeader : public QHeaderView {
public:
    explicit RowIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        // The width is taken as fixed only when minimum and maximum are equal, as the
        // setFixedWidth call in DBGrid's constructor makes them. Otherwise the base measurement is
        // used.
        if (minimumWidth() != maximumWidth())
            return QHeaderView::sizeHint();
        return QSize(minimumWidth(), defaultSectionSize());
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Clearing the caption makes the base class draw only the section's frame and background.
        // The mark is drawn afterwards by paintSection.
        option->text.clear();
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The painter state is saved around the base drawing so that its pen and brush do not
        // carry into the mark drawn below.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // The mark comes from GridModel::headerData. It is empty for every row but the table's
        // current record, and such rows get only the frame.
        const QString mark = model() ? model()->headerData(logicalIndex, Qt::Vertical).toString() : QString();
        if (mark.isEmpty() || !rect.isValid())
            return;
        const int size = indicatorSize(fontMetrics());
        // The box sits 3 pixels from the left edge and is centred vertically in the section.
        const QRect box(rect.left() + 3, rect.top() + (rect.height() - size) / 2, size, size);
        painter->save();
        const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        // The current-row mark is drawn as a filled triangle with antialiasing off. With size 9
        // and half 4, its points are (0,0), (8,4) and (0,8) from the box corner. "I" and "*" are
        // written as text in the same colour.
        if (mark == QStringLiteral("\u25B6")) {
            const int half = size / 2;
            const QPoint points[3] = {box.topLeft(), QPoint(box.left() + size - 1, box.top() + half),
                                      QPoint(box.left(), box.top() + size - 1)};
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(ink);
            painter->setBrush(ink);
            painter->drawPolygon(points, 3);
        } else {
            painter->setPen(ink);
            painter->drawText(QRect(rect.left() + 3, rect.top(), rect.width() - 3, rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, mark);
        }
        painter->restore();
    }
};

// The column captions: Qt measures them in the bold face (for highlighted sections, which this
// grid does not use); measuring in the grid's own face gives the same height without loading a
// second face.
class CaptionHeader : public QHeaderView {
public:
    explicit CaptionHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (!model())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        ensurePolished();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        opt.fontMetrics = fontMetrics();
        opt.text = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// DataSource
// ---------------------------------------------------------------------------------------------
DataSource::DataSource(QObject* parent) : QObject(parent) {}

void DataSource::setDataSet(db::Table* table)
{
    // Setting the same table again emits nothing, so bound grids do not rebind. Because table_ is
    // a QPointer, dataSet() gives null once the table is destroyed.
    if (table_ == table)
        return;
    table_ = table;
    emit dataSetChanged();
}

db::Table* DataSource::dataSet() const { return table_; }

// ---------------------------------------------------------------------------------------------
// GridModel
// ---------------------------------------------------------------------------------------------
GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setTable(db::Table* table)
{
    // Marking the layout dirty forces a full reset even when the same table is set again.
    table_ = table;
    layoutDirty_ = true;
    refreshFromTable();
}

void GridModel::refreshFromTable()
{
    // Same rows: the grid repaints. No dataChanged here, as that would reload an open cell
    // editor and lose what the user is typing.
    if (!layoutDirty_)
        return;
    // Fields and rows are cleared inside the reset, so an inactive or missing table gives an empty
    // grid with no columns.
    beginResetModel();
    layoutDirty_ = false;
    fields_.clear();
    rows_ = 0;
    try {
        if (table_ && table_->active()) {
            fields_ = table_->fields();
            // While a new record is being inserted and not yet posted, it counts as one extra row.
            rows_ = table_->recordCount() + (table_->state() == db::State::Insert ? 1 : 0);
        }
    } catch (const Error&) {
        // When reading the table throws Error, the grid shows no rows. Fields read before the
        // throw stay as columns.
        rows_ = 0;
    }
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

// ins is the display row of the unposted new record, or negative when there is none. That row has
// no record id, so the result is -1. Rows below it move up by one before the lookup: with ins 2,
// display row 5 reads recordIdAt(4).
qint64 GridModel::recordIdForRow(int row) const
{
    if (!table_ || !table_->active())
        return -1;
    const int ins = table_->insertRow();
    if (ins >= 0) {
        if (row == ins)
            return -1;
        if (row > ins)
            --row;
    }
    return table_->recordIdAt(row);
}

int GridModel::tableRow() const
{
    if (!table_ || !table_->active())
        return -1;
    return table_->recNo();
}

QVariant GridModel::cellValue(int row, int column) const
{
    if (!table_ || !table_->active() || column < 0 || column >= fields_.size())
        return QVariant();
    const db::State st = table_->state();
    // The record in edit or insert is read from the table's live values, so typed changes show
    // before posting. Other rows come from recordAt, with the same shift past the new row.
    if ((st == db::State::Edit || st == db::State::Insert) && row == table_->recNo())
        return table_->value(fields_[column].name);
    const int ins = table_->insertRow();
    if (ins >= 0 && row > ins)
        --row;
    return table_->recordAt(row).value(column);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        // Any exception while reading yields an empty cell, so painting never sees a throw from
        // the table.
        return displayText(cellValue(index.row(), index.column()));
    } catch (...) {
        return QVariant();
    }
}

// Text equal to the current display text leaves the table untouched, so retyping a value does not
// start an edit. Otherwise a browsing table is put into edit before the value is set.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !table_ || !table_->active())
        return false;
    const QString field = fields_.value(index.column()).name;
    bool changed = false;
    const bool ok = detail::dataAction([&] {
        if (displayText(table_->value(field)) == value.toString())
            return;
        if (table_->state() == db::State::Browse)
            table_->edit();
        table_->setValue(field, value);
        changed = true;
    });
    // The whole row is reported changed, from column 0 to the last one, but only when a value was
    // actually set.
    if (changed)
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), fields_.size() - 1));
    return ok;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable. Whether an editor opens is decided by
    // GridDelegate::createEditor through beginRowEdit.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return fields_.value(section).name;
    // The record indicator: current row, row in edit, new row.
    try {
        // Only the section equal to the table's recNo gets a mark: "I" in edit, "*" in insert,
        // otherwise the triangle. An exception from the table gives no mark.
        if (table_ && table_->active() && section == table_->recNo()) {
            switch (table_->state()) {
            case db::State::Edit: return QStringLiteral("I");
            case db::State::Insert: return QStringLiteral("*");
            default: return QStringLiteral("\u25B6");
            }
        }
    } catch (...) {
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Delegate: the cell editor puts the table into edit and takes at most the field's width.
// ---------------------------------------------------------------------------------------------
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // When the table cannot enter edit, for example because the edit call failed and showed
        // its error, no editor is returned and the cell stays read-only.
        if (!grid_->beginRowEdit())
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const db::FieldDef f = grid_->shownFields_.value(index.column());
            // String fields with a positive size limit the line edit to that many characters.
            // Other fields and editors are left without a limit.
            if (f.type == db::FieldType::String && f.size > 0)
                line->setMaxLength(f.size);
        }
        return editor;
    }

    // A cell of plain one-line text that fits: Qt's item drawing lays its text out three times
    // (to place it, to elide it, to draw it); here it is laid out once and drawn at the same
    // place in the same pen. Anything else is drawn the usual way.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto other = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
        // Empty text, check boxes, icons and explicit line breaks all go to the standard drawing.
        if (opt.text.isEmpty() || (opt.features & other) || opt.text.contains(QLatin1Char('\n'))
            || opt.text.contains(QChar::LineSeparator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The panel copy without text draws the background, the selection and the focus frame. The
        // text is drawn over it below.
        QStyleOptionViewItem panel = opt;
        panel.text.clear();
        panel.features &= ~QStyleOptionViewItem::HasDisplay;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect cell = style->subElementRect(QStyle::SE_ItemViewItemText, &panel, widget);
        // The text area is the style's item text rectangle, inset on each side by the focus frame
        // margin plus one pixel.
        const QRect textRect = cell.adjusted(margin, 0, -margin, 0);

        QTextOption textOption;
        const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
        textOption.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        // A second line means the text wrapped. Together with a first line wider than the room,
        // this sends the cell to the standard drawing so it is wrapped or elided there.
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        if (!oneLine || line.naturalTextWidth() > textRect.width()) {
            QStyledItemDelegate::paint(painter, option, index);  // wrapped or elided
            return;
        }

        style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
        painter->save();
        painter->setClipRect(opt.rect);
        // The colour group is Disabled for a disabled view, Inactive when the window is not
        // active, and Normal otherwise.
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        // A selected cell uses the highlighted text colour, except while it is being edited.
        const bool selected = (opt.state & QStyle::State_Selected) && !(opt.state & QStyle::State_Editing);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        if (opt.state & QStyle::State_Editing)
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        // Only the vertical position comes from alignedRect. Horizontal alignment is already
        // applied inside the layout line, which spans textRect's width, so x stays at
        // textRect.x().
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
        layout.draw(painter, QPointF(textRect.x(), placed.top()));
        painter->restore();
    }

private:
    DBGrid* grid_;
};

// ---------------------------------------------------------------------------------------------
// DBGrid
// ---------------------------------------------------------------------------------------------
DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    auto* captions = new CaptionHeader(this);
    captions->setSectionsClickable(true);
    setHorizontalHeader(captions);
    auto* rows = new RowIndicatorHeader(this);
    rows->setSectionsClickable(true);
    rows->setHighlightSections(true);
    setVerticalHeader(rows);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The fixed width, the indicator size plus 12, also makes RowIndicatorHeader::sizeHint skip
    // measuring rows.
    verticalHeader()->setFixedWidth(indicatorSize(fontMetrics()) + 12);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The signal fires only when the clicked row is both the view's current row and the
        // table's current record. After a failed post, the view is put back on the old row, so no
        // signal fires for the clicked row.
        if (index.isValid() && index.row() == currentIndex().row() && index.row() == model_->tableRow())
            emit cellClicked(index.column());
    });
}

void DBGrid::setDataSource(DataSource* source)
{
    if (source_ == source)
        return;
    // Every connection from the old source to this grid is dropped before the new one is joined.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &DataSource::dataSetChanged, this, &DBGrid::rebind);
    rebind();
}

DataSource* DBGrid::dataSource() const { return source_; }

db::Table* DBGrid::table() const { return bound_; }

void DBGrid::rebind()
{
    db::Table* t = source_ ? source_->dataSet() : nullptr;
    // Nothing is redone when the bound table and the model's table both match the source's table.
    if (bound_ == t && model_->table() == t)
        return;
    if (bound_)
        disconnect(bound_, nullptr, this, nullptr);
    bound_ = t;
    if (t) {
        // A change of rows only marks the model dirty. The reset waits for the queued sync, so
        // many changes cost one reset. Moves and state changes just queue the sync.
        connect(t, &db::Table::layoutReset, this, [this] {
            model_->markLayoutDirty();
            scheduleSync();
        });
        connect(t, &db::Table::currentChanged, this, &DBGrid::scheduleSync);
        connect(t, &db::Table::stateChanged, this, &DBGrid::scheduleSync);
        // On destruction, the model drops the table and shownFields_ is cleared, so the next
        // table's columns are sized afresh.
        connect(t, &QObject::destroyed, this, [this] {
            model_->setTable(nullptr);
            shownFields_.clear();
        });
    }
    model_->setTable(t);
    // Binding syncs at once instead of waiting for the event loop.
    syncNow();
}

void DBGrid::scheduleSync()
{
    // Repeated signals before the event loop runs queue only one call.
    if (syncPending_)
        return;
    syncPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // The flag is checked again because syncIfPending or a direct syncNow may already have
        // done the work.
        if (syncPending_)
            syncNow();
    }, Qt::QueuedConnection);
}

void DBGrid::syncIfPending()
{
    if (syncPending_)
        syncNow();
}

void DBGrid::syncNow()
{
    syncPending_ = false;
    // The current column is kept across the sync. It falls back to 0 when there is no current
    // cell.
    const int column = std::max(0, currentIndex().column());
    model_->refreshFromTable();
    adjustColumns();
    // Both viewports are repainted because refreshFromTable sends no dataChanged when the rows are
    // the same.
    viewport()->update();
    verticalHeader()->viewport()->update();
    setCurrentQuietly(model_->tableRow(), column);
}

void DBGrid::adjustColumns()
{
    db::Table* t = model_->table();
    const QList<db::FieldDef> fields = t && t->active() ? t->fields() : QList<db::FieldDef>();
    // Only field names are compared, so a change of type or size under the same names keeps the
    // existing widths.
    bool same = fields.size() == shownFields_.size();
    for (int i = 0; same && i < fields.size(); ++i)
        same = fields[i].name == shownFields_[i].name;
    if (same)
        return;
    shownFields_ = fields;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < fields.size(); ++i) {
        // String fields count their size capped at 40 characters, other fields count 10. The width
        // is at least the caption's width, plus 12 pixels. For example, a 60-character string with
        // an average character width of 7 gives 40 × 7 + 12 = 292.
        int chars = fields[i].type == db::FieldType::String ? std::min(fields[i].size, 40) : 10;
        const int width = std::max(fm.averageCharWidth() * chars, fm.horizontalAdvance(fields[i].name)) + 12;
        setColumnWidth(i, width);
    }
}

void DBGrid::setCurrentQuietly(int row, int column)
{
    // syncing_ is restored to its earlier value rather than cleared, so a nested call does not end
    // an outer quiet move. While it is set, currentChanged ignores the move.
    const bool was = syncing_;
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        // The column is clamped to the last column, since the new table may have fewer fields.
        const QModelIndex idx = model_->index(row, std::min(column, std::max(0, model_->columnCount() - 1)));
        if (idx != currentIndex())
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        scrollTo(idx);
    } else if (currentIndex().isValid()) {
        // When the table has no valid current row, the view's current cell is cleared.
        selectionModel()->clearCurrentIndex();
    }
    syncing_ = was;
}

bool DBGrid::beginRowEdit()
{
    db::Table* t = model_->table();
    if (!t || !t->active())
        return false;
    // Pending changes are taken in first, so the editor opens on the current rows. A table already
    // in edit or insert needs no call.
    syncIfPending();
    if (t->state() != db::State::Browse)
        return true;
    return detail::dataAction([&] { t->edit(); });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base call runs first so that an open cell editor's value reaches the table before the
    // row is left.
    QTableView::currentChanged(current, previous);  // commits an open cell editor first
    if (syncing_ || !current.isValid())
        return;
    // Moving between columns of the same row, or onto the row the table is already on, does
    // nothing to the table.
    if (previous.isValid() && current.row() == previous.row())
        return;
    if (current.row() == model_->tableRow())
        return;
    moveToRow(current.row(), previous);
}

// Leaving a row posts it (or drops it when nothing was typed); when the post fails the error
// box shows and the grid stays on the row, still in edit.
void DBGrid::moveToRow(int row, const QModelIndex& previous)
{
    db::Table* t = model_->table();
    if (!t || !t->active())
        return;
    // The target id and the row to go back to are read before posting or cancelling. Cancelling a
    // new row removes it and shifts the rows after it.
    const qint64 target = model_->recordIdForRow(row);
    const int back = model_->tableRow();
    const bool ok = detail::dataAction([&] {
        if (t->state() == db::State::Edit || t->state() == db::State::Insert) {
            if (t->modified())
                t->post();
            else
                t->cancel();
        }
        // A target of -1, such as the unposted new row itself, leaves the cursor where the post or
        // cancel put it.
        if (target >= 0)
            t->gotoRecordId(target);
    });
    if (!ok) {
        // After a failure, the view goes back quietly to the table's row and the previous column,
        // so it does not try to move again.
        setCurrentQuietly(back, previous.isValid() ? previous.column() : currentIndex().column());
        return;
    }
    scheduleSync();
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Esc in the cell editor cancels the whole record edit.
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        db::Table* t = model_->table();
        if (t && t->active() && (t->state() == db::State::Edit || t->state() == db::State::Insert))
            detail::dataAction([&] { t->cancel(); });
    }
}

void DBGrid::confirmDelete()
{
    db::Table* t = model_->table();
    if (!t || !t->active())
        return;
    // Any answer other than Cancel deletes the current record.
    if (messageDlg(QStringLiteral("Delete record?"), DlgType::Confirmation, OKBtn | CancelBtn) == Answer::Cancel)
        return;
    detail::dataAction([&] { t->deleteRecord(); });
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    syncIfPending();
    db::Table* t = model_->table();
    // These keys are handled only when no cell editor is open. While one is open, the editor
    // receives them.
    if (t && t->active() && state() != QAbstractItemView::EditingState) {
        const db::State st = t->state();
        if (event->key() == Qt::Key_Escape && (st == db::State::Edit || st == db::State::Insert)) {
            detail::dataAction([&] { t->cancel(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            confirmDelete();
            return;
        }
        // A plain Insert first posts the current record, or drops it when it has no changes, and
        // then starts a new record.
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            detail::dataAction([&] {
                if (t->state() != db::State::Browse) {
                    if (t->modified())
                        t->post();
                    else
                        t->cancel();
                }
                t->insert();
            });
            return;
        }
        // Down on the last row starts a new row, unless that row is an untouched new one.
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier
            && currentIndex().row() == model_->rowCount() - 1
            && !(st == db::State::Insert && !t->modified())) {
            // The row being left is posted, or dropped when unchanged, before append. A failed
            // post shows the error and no new row is added.
            detail::dataAction([&] {
                if (t->state() != db::State::Browse) {
                    if (t->modified())
                        t->post();
                    else
                        t->cancel();
                }
                t->append();
            });
            return;
        }
    }
    // All other keys, and these keys when an editor is open, get the view's usual handling.
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    // Pending changes are taken in before the click is mapped to a row, so the click lands on the
    // rows as they now stand.
    syncIfPending();
    QTableView::mousePressEvent(event);
}

} // namespace plat
