/*
 * Paints the fill before the outline so the outline stays visible, inset to fit the widget.
 */
#include <plat/gui/shape.h>

#include <QPainter>

namespace plat {

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!BrushClear)
        p.fillRect(rect(), BrushColor);
    p.setPen(QPen(PenColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace plat
