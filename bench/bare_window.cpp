// The yardstick of bench_startup: a bare Qt program that shows one empty window and ends as soon
// as its message loop is idle. Links Qt Widgets only.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
