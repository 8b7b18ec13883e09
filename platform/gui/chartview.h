#pragma once
// The chart component on a window, and its print preview.
#include <plat/paint/chart.h>
#include <plat/paint/chartlayout.h>

#include <QSizeF>
#include <QString>
#include <QWidget>

namespace plat::chart {

// Shows its chart laid out to the widget's size; after changing the chart, call update().
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    Chart& chart() { return chart_; }
    const Chart& chart() const { return chart_; }
    // The geometry the next paint draws.
    ChartGeometry chartLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Chart chart_;
};

// The chart's print page (chartReport) in the report preview window, from which the user prints;
// a modal dialog of `owner` when one is given (previewReport). False when refused because a
// preview window is already open.
bool previewChart(const Chart& chart, const QSizeF& shape,
                  const QString& caption = QStringLiteral("Print Preview"), QWidget* owner = nullptr);

} // namespace plat::chart
