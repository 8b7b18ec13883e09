#pragma once
// The form library's rectangle shape: a one-pixel outline in the pen colour, filled with the
// brush colour unless the brush is clear. At design: black pen, solid white brush.
#include <QColor>
#include <QWidget>

namespace plat {

class Shape : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Design settings; a change shows at the next paint.
    QColor PenColor = Qt::black;
    QColor BrushColor = Qt::white;
    bool BrushClear = false;     // only the outline is drawn; what lies under the shape shows

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace plat
