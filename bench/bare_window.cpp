// The yardstick of bench_startup: a bare Qt program that shows one empty window and ends once
// its message loop is idle after the window's first paint, as photoroster's driver ends it.
// Links Qt Widgets only.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Closes the window once the loop has nothing left to do after its first paint.
class CloseAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            auto* window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    CloseAfterFirstPaint closer;
    window.installEventFilter(&closer);
    window.show();
    return app.exec();
}
