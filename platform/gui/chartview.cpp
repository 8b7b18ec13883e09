/*
 * Paints a chart laid out afresh to the widget's current size on every paint, and hands a chart's
 * print page to the report preview.
 */
#include <plat/gui/chartview.h>

#include <plat/gui/preview.h>
#include <plat/paint/chartpaint.h>

#include <QPainter>

namespace plat::chart {

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    // The paint fills every pixel white before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ChartGeometry ChartView::chartLayout() const
{
    return layoutChart(chart_, QSizeF(size()));
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintChart(p, chartLayout());
}

bool previewChart(const Chart& chart, const QSizeF& shape, const QString& caption, QWidget* owner)
{
    return plat::report::previewReport(chartReport(chart, shape), caption, {}, owner);
}

} // namespace plat::chart
