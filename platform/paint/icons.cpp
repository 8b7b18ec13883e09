/*
 * Paints a fixed set of 16x16 tool-bar and menu pictures with QPainter and turns them into icons.
 * icon wraps paint in a lambda and hands it to drawnIcon, which supplies a cleared pixmap and an
 * antialiased painter. paint picks one case per Picture value and builds it from a few shared
 * helpers: page, magnifier, arrowHead and chevrons. Coordinates ending in .5 put 1-pixel lines on
 * pixel centres so they stay sharp. paint changes the painter's pen, brush and transform without
 * restoring them, which is harmless because drawnIcon discards its painter after one picture.
 */
#include <plat/paint/icons.h>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace plat::icons {

namespace {

const QColor kOutline(60, 60, 60);

// A sheet of paper with a folded top-right corner, in the rectangle x..x+w, y..y+h.
void page(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    // The outline cuts the top-right corner diagonally over 4 pixels. For example, page(p, 2.5,
    // 0.5, 11, 15) runs from 2.5 to 9.5 along the top, then down to (13.5, 4.5).
    QPainterPath sheet;
    sheet.moveTo(x, y);
    sheet.lineTo(x + w - 4, y);
    sheet.lineTo(x + w, y + 4);
    sheet.lineTo(x + w, y + h);
    sheet.lineTo(x, y + h);
    sheet.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // The fold triangle lies inside the sheet and is drawn after it, so it paints grey over the
    // white fill below the cut.
    p.setBrush(QColor(210, 210, 210));
    p.drawPolygon(QPolygonF({QPointF(x + w - 4, y), QPointF(x + w - 4, y + 4), QPointF(x + w, y + 4)}));
}

void magnifier(QPainter& p, qreal cx, qreal cy, qreal r)
{
    // The handle is drawn first, starting 0.7·r along the diagonal, which is just inside the rim
    // since 0.7·√2 ≈ 0.99. The lens drawn next then covers the handle's inner end.
    p.setPen(QPen(QColor(90, 60, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 0.7 + 4, cy + r * 0.7 + 4));
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

void arrowHead(QPainter& p, const QColor& color, const QPolygonF& head)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// Two chevrons side by side, pointing right; the caller turns the painter for other ways.
void chevrons(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // Each chevron is an open polyline 3 pixels wide and 7 tall, and the two start 4 pixels apart.
    for (qreal x : {4.5, 8.5})
        p.drawPolyline(QPolygonF({QPointF(x, 4.5), QPointF(x + 3, 8), QPointF(x, 11.5)}));
}

void paint(QPainter& p, Picture picture)
{
    switch (picture) {
    case Picture::MoreRight:
        chevrons(p);
        break;
    case Picture::MoreDown:
        // Rotating 90° about the origin and then shifting right by 16 maps (x, y) to (16 − y, x).
        // The chevron tip at (7.5, 8) lands at (8, 7.5) and points down, while the shape stays
        // inside the 16x16 square.
        p.translate(16, 0);
        p.rotate(90);
        chevrons(p);
        break;
    case Picture::MoreLeft:
        // Half a turn plus a shift of 16 each way maps (x, y) to (16 − x, 16 − y), which gives the
        // same chevrons mirrored to point left.
        p.translate(16, 16);
        p.rotate(180);
        chevrons(p);
        break;
    case Picture::NewFile:
        page(p, 2.5, 0.5, 11, 15);
        break;
    case Picture::OpenFolder:
        p.setPen(QPen(QColor(140, 100, 20), 1));
        p.setBrush(QColor(230, 180, 60));
        // This is the back of the folder with its tab. The lighter front flap drawn next overlaps
        // its lower part and leans right so the folder looks open.
        p.drawPolygon(QPolygonF({QPointF(0.5, 2.5), QPointF(5.5, 2.5), QPointF(7, 4.5), QPointF(13.5, 4.5),
                                 QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
        p.setBrush(QColor(250, 210, 100));
        p.drawPolygon(QPolygonF({QPointF(3, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
        break;
    case Picture::Refresh: {
        const QColor blue(30, 100, 200), green(40, 150, 60);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(blue, 2));
        // Qt arc angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. This
        // upper arc runs from 20° to 180°, and the green one covers 200° to 360°, leaving gaps
        // where the heads sit.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 20 * 16, 160 * 16);
        arrowHead(p, blue, QPolygonF({QPointF(0, 7), QPointF(6, 7), QPointF(3, 11)}));
        // arrowHead leaves a solid brush and no pen, so both are set again before the second arc.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(green, 2));
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 200 * 16, 160 * 16);
        arrowHead(p, green, QPolygonF({QPointF(16, 9), QPointF(10, 9), QPointF(13, 5)}));
        break;
    }
    case Picture::PageSetup:
        page(p, 2.5, 0.5, 11, 15);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        // y takes the values 5, 7, 9 and 11, giving four rules on the half-pixel rows 5.5 to 11.5.
        for (int y = 5; y <= 12; y += 2)
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
        break;
    case Picture::Preview:
        page(p, 1.5, 0.5, 10, 14);
        // Two text lines sit at rows 4.5 and 6.5, above the magnifier.
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (int y = 4; y <= 6; y += 2)
            p.drawLine(QPointF(3.5, y + 0.5), QPointF(9.5, y + 0.5));
        magnifier(p, 9, 9, 3.5);
        break;
    case Picture::Printer:
        // Drawn on whole pixels: crisp without smoothing.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(40, 40, 40));
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);                     // paper going in
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 13, 6);                    // body
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 5);                    // paper coming out
        p.fillRect(11, 8, 2, 1, QColor(0, 160, 0)); // lamp
        break;
    case Picture::Find:
        magnifier(p, 6.5, 6.5, 4.5);
        break;
    case Picture::Exit:
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(150, 100, 50));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.fillRect(QRectF(7, 8, 1.5, 1.5), QColor(240, 200, 60));
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(9, 8), QPointF(13, 8));
        arrowHead(p, QColor(200, 30, 30), QPolygonF({QPointF(12, 4.5), QPointF(16, 8), QPointF(12, 11.5)}));
        break;
    case Picture::Close:
        p.setPen(QPen(QColor(30, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Picture::Help: {
        p.setPen(QPen(QColor(20, 60, 150), 1));
        p.setBrush(QColor(60, 120, 220));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        QPainterPath mark;
        // Two cubic curves form the hook of the question mark and then its tail down to (8, 10).
        // The dot is a separate disc drawn below.
        mark.moveTo(5.2, 6);
        mark.cubicTo(5.2, 2.8, 10.8, 2.8, 10.8, 6);
        mark.cubicTo(10.8, 8, 8, 8, 8, 10);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 12.8), 1.2, 1.2);
        break;
    }
    case Picture::Undo: {
        const QColor blue(30, 100, 200);
        QPainterPath curve;
        curve.moveTo(5, 6);
        curve.lineTo(9, 6);
        curve.cubicTo(15, 6, 15, 14, 9, 14);
        curve.lineTo(5, 14);
        p.setPen(QPen(blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        // The head points left at (1, 6), where the curve's upper straight run begins.
        arrowHead(p, blue, QPolygonF({QPointF(6, 1.5), QPointF(1, 6), QPointF(6, 10.5)}));
        break;
    }
    case Picture::Yes:
        p.setPen(QPen(QColor(20, 140, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
        break;
    case Picture::No:
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        break;
    case Picture::ClosedFolder:
        p.setPen(QPen(QColor(140, 100, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawPolygon(QPolygonF({QPointF(0.5, 2.5), QPointF(5.5, 2.5), QPointF(7, 4.5), QPointF(15.5, 4.5),
                                 QPointF(15.5, 13.5), QPointF(0.5, 13.5)}));
        // The line across marks the top edge of the closed front.
        p.drawLine(QPointF(0.5, 6.5), QPointF(15.5, 6.5));
        break;
    case Picture::Drive:
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(0.5, 5.5, 15, 6));
        p.fillRect(QRectF(12, 8, 2, 1.5), QColor(40, 190, 60));
        break;
    }
}

} // namespace

QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(16, 16);
    // The pixmap is cleared to transparent so only the drawn shapes show around the icon.
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block so it is destroyed, and painting finished, before pm
        // becomes an icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return QIcon(pm);
}

QIcon icon(Picture picture)
{
    return drawnIcon([picture](QPainter& p) { paint(p, picture); });
}

} // namespace plat::icons
