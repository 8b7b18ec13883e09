/*
 * Draws the edit tool-bar pictures as vector shapes on a 16x16 grid and passes each drawing to
 * drawnIcon from icons.h, which returns the QIcon. paint chooses the shapes by EditPicture, and
 * sheet is the shared helper for the ruled paper of Copy and Paste.
 */
#include <plat/paint/editicons.h>
#include <plat/paint/icons.h>

#include <QPainter>
#include <QPainterPath>

namespace plat::icons {

namespace {

const QColor kOutline(60, 60, 60);

// A white sheet with grey rules every 2.5 units, starting 3 below its top, stopping before its
// bottom edge and kept 2 inside each side; an 8x10 sheet at y 1.5 gets rules at 4.5, 7 and 9.5.
void sheet(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, y, w, h));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal ly = y + 3; ly < y + h - 1; ly += 2.5)
        p.drawLine(QPointF(x + 2, ly), QPointF(x + w - 2, ly));
}

void paint(QPainter& p, EditPicture picture)
{
    switch (picture) {
    case EditPicture::Save:
        p.setPen(QPen(QColor(20, 40, 110), 1));
        p.setBrush(QColor(50, 90, 190));
        // Corners at half units put one-unit outlines on pixel centres so they stay sharp at
        // 16x16.
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case EditPicture::Scale:
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 8.5, 5, 5));
        p.drawRect(QRectF(5.5, 0.5, 10, 10));
        p.setPen(QPen(QColor(30, 120, 30), 1.5));
        p.drawLine(QPointF(4, 10), QPointF(10, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 120, 30));
        // Filled head at the upper end of the diagonal, toward the large frame.
        p.drawPolygon(QPolygonF({QPointF(11.5, 2.5), QPointF(11.5, 7.5), QPointF(6.5, 2.5)}));
        break;
    case EditPicture::Delete:
        p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case EditPicture::Copy:
        sheet(p, 1.5, 1.5, 8, 10);
        // The second sheet is drawn later, so it covers the lower right of the first.
        sheet(p, 6.5, 4.5, 8, 10);
        break;
    case EditPicture::Paste:
        p.setPen(QPen(QColor(110, 70, 20), 1));
        p.setBrush(QColor(200, 150, 80));
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(4.5, 1.5, 4, 2));
        // The sheet is drawn after the clip so it lies over the board's lower right.
        sheet(p, 7.5, 6.5, 7, 8);
        break;
    }
}

} // namespace

QIcon icon(EditPicture picture)
{
    // The picture is captured by value in the drawing callback handed to drawnIcon.
    return drawnIcon([picture](QPainter& p) { paint(p, picture); });
}

} // namespace plat::icons
