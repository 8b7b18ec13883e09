/*
 * The navigator builds a row of ten tool buttons with drawn icons and follows the table held by a
 * data source. setDataSource watches the source, and rebind reconnects to whatever table the
 * source currently holds. That table's cursor signals drive updateButtons, which enables each
 * button from the table's flags. A click runs the matching table call through detail::dataAction,
 * refreshes the buttons and emits clicked with the button's index.
 */
#include <plat/gui/navigator.h>

#include <plat/gui/dialogs.h>
#include <plat/gui/driver.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace plat {

namespace {

// Both tables are indexed by NavigateBtn, so their order must match the enum; the names become the
// buttons' object names.
const char* const kNames[DBNavigator::ButtonCount] = {
    "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
    "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};

const char* const kHints[DBNavigator::ButtonCount] = {
    "First record", "Prior record", "Next record", "Last record", "Insert record",
    "Delete record", "Edit record", "Post edit", "Cancel edit", "Refresh data"};

// Simple drawn glyphs, so the buttons look the same on every machine.
QPixmap glyph(int which, const QColor& color)
{
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(color);
    // Draws a filled triangle 6 pixels wide, starting at x and spanning y 3 to 13, pointing left
    // or right. It leaves the pen cleared for anything drawn after it in the same glyph.
    auto triangle = [&](bool left, int x) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 6, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 6, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 6, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(path);
    };
    switch (which) {
    case DBNavigator::nbFirst:
        p.fillRect(QRect(3, 3, 2, 10), color);
        triangle(true, 6);
        break;
    case DBNavigator::nbPrior: triangle(true, 5); break;
    case DBNavigator::nbNext: triangle(false, 5); break;
    case DBNavigator::nbLast:
        triangle(false, 4);
        p.fillRect(QRect(11, 3, 2, 10), color);
        break;
    case DBNavigator::nbInsert:
        p.fillRect(QRect(3, 7, 10, 2), color);
        p.fillRect(QRect(7, 3, 2, 10), color);
        break;
    case DBNavigator::nbDelete: p.fillRect(QRect(3, 7, 10, 2), color); break;
    case DBNavigator::nbEdit: {
        QPainterPath path;
        path.moveTo(3, 12);
        path.lineTo(8, 4);
        path.lineTo(13, 12);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(path);
        break;
    }
    case DBNavigator::nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case DBNavigator::nbCancel:
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case DBNavigator::nbRefresh: {
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 280, which
        // leaves a gap at the upper right where the arrowhead is drawn.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(9, 1);
        head.lineTo(13, 4);
        head.lineTo(9, 7);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(head);
        break;
    }
    }
    return pm;
}

QIcon navIcon(int which)
{
    QIcon icon;
    icon.addPixmap(glyph(which, QColor(0, 0, 0)), QIcon::Normal);
    // An explicit grey pixmap for the Disabled mode makes disabled buttons show this glyph instead
    // of one derived from the black version.
    icon.addPixmap(glyph(which, QColor(160, 160, 160)), QIcon::Disabled);
    return icon;
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kNames[i]));
        b->setToolTip(QString::fromLatin1(kHints[i]));
        b->setIcon(navIcon(i));
        b->setFixedSize(25, 25);
        b->setEnabled(false);
        // i is captured by value, so each button passes its own index, which equals its
        // NavigateBtn value.
        connect(b, &QToolButton::clicked, this, [this, i] { btnClick(NavigateBtn(i)); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DBNavigator::setDataSource(DataSource* source)
{
    // Setting the same source again returns at once, so the connection is never made twice.
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &DataSource::dataSetChanged, this, &DBNavigator::rebind);
    // This also runs for a null source, so the buttons then all turn off.
    rebind();
}

DataSource* DBNavigator::dataSource() const { return source_; }

QToolButton* DBNavigator::button(NavigateBtn which) const { return buttons_[which]; }

void DBNavigator::rebind()
{
    db::Table* t = source_ ? source_->dataSet() : nullptr;
    // The table connections are redone only when the table itself changed, but the buttons are
    // refreshed either way.
    if (bound_ != t) {
        if (bound_)
            disconnect(bound_, nullptr, this, nullptr);
        bound_ = t;
        if (t) {
            // A handler posting thousands of rows changes the cursor thousands of times: while
            // a handler runs (nothing is repainted meanwhile) the buttons follow once the event
            // loop runs again, not after every row.
            auto later = [this] {
                if (detail::handlerDepth == 0) {
                    updateButtons();
                    return;
                }
                // Only one queued update is posted per handler; further signals in the same
                // handler are absorbed by this flag.
                if (updatePending_)
                    return;
                updatePending_ = true;
                QMetaObject::invokeMethod(this, [this] {
                    // updateButtons clears the flag, so if the buttons were already updated
                    // directly, the queued call does nothing.
                    if (updatePending_)
                        updateButtons();
                }, Qt::QueuedConnection);
            };
            connect(t, &db::Table::stateChanged, this, later);
            connect(t, &db::Table::currentChanged, this, later);
            connect(t, &db::Table::layoutReset, this, later);
            connect(t, &QObject::destroyed, this, &DBNavigator::updateButtons);
        }
    }
    updateButtons();
}

// Uses only the cursor's flags and state, never a row count, so that it stays cheap while a
// program posts many rows.
void DBNavigator::updateButtons()
{
    // Clearing the flag first makes a queued update that is still pending skip its work, since
    // this call already reflects the current state.
    updatePending_ = false;
    db::Table* t = bound_;
    const bool active = t && t->active();
    // Edit and Insert both count as editing: Post and Cancel turn on, and Edit and Refresh turn
    // off.
    const bool editing = active && (t->state() == db::State::Edit || t->state() == db::State::Insert);
    const bool canModify = active && t->canModify();
    const bool up = active && !t->bof();
    const bool down = active && !t->eof();
    buttons_[nbFirst]->setEnabled(up);
    buttons_[nbPrior]->setEnabled(up);
    buttons_[nbNext]->setEnabled(down);
    buttons_[nbLast]->setEnabled(down);
    buttons_[nbInsert]->setEnabled(canModify);
    // bof and eof together mean there is no record to delete. t is only read here when canModify
    // holds, which requires a table.
    buttons_[nbDelete]->setEnabled(canModify && !(t->bof() && t->eof()));
    buttons_[nbEdit]->setEnabled(canModify && !editing);
    buttons_[nbPost]->setEnabled(canModify && editing);
    buttons_[nbCancel]->setEnabled(canModify && editing);
    buttons_[nbRefresh]->setEnabled(active && !editing);
}

void DBNavigator::btnClick(NavigateBtn which)
{
    db::Table* t = bound_;
    // Without a bound, open table the click does nothing.
    if (!t || !t->active())
        return;
    if (which == nbDelete) {
        if (messageDlg(QStringLiteral("Delete record?"), DlgType::Confirmation, OKBtn | CancelBtn) == Answer::Cancel)
            return;
    }
    detail::dataAction([&] {
        switch (which) {
        case nbFirst: t->first(); break;
        case nbPrior: t->prior(); break;
        case nbNext: t->next(); break;
        case nbLast: t->last(); break;
        case nbInsert: t->insert(); break;
        case nbDelete: t->deleteRecord(); break;
        case nbEdit: t->edit(); break;
        case nbPost: t->post(); break;
        case nbCancel: t->cancel(); break;
        case nbRefresh: t->refresh(); break;
        }
    });
    // Updating directly here also cancels any update queued during the action.
    updateButtons();
    emit clicked(which);
}

} // namespace plat
