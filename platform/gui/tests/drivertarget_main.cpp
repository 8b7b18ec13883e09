// A tiny program for the unattended-driver test: a main window with an action and buttons that
// show message boxes, a modal dialog with buttons of its own, and a start-up that fails on demand
// ("--fail" throws an error, "--abort" aborts; "--busy" runs a blocking step behind a window).
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/core/errors.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

QPushButton* addButton(QWidget* parent, QLayout* layout, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

class TargetDialog : public QDialog {
public:
    explicit TargetDialog(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Modal Dialog"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("A modal dialog of the program"), this));
        plat::onEvent(addButton(this, layout, "btnInner", "Inner"), &QPushButton::clicked, this,
                      [] { plat::showMessage(QStringLiteral("Inner pressed")); });
        plat::onEvent(addButton(this, layout, "btnOk", "OK"), &QPushButton::clicked, this,
                      [this] { accept(); });
    }
};

class TargetWindow : public QMainWindow {
public:
    TargetWindow()
    {
        setWindowTitle(QStringLiteral("Driver Target"));
        auto* hello = menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Hello"));
        hello->setObjectName(QStringLiteral("actHello"));
        plat::onEvent(hello, &QAction::triggered, this,
                      [] { plat::showMessage(QStringLiteral("Hello from the action")); });

        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        label_ = new QLabel(QStringLiteral("Ready"), central);
        layout->addWidget(label_);
        plat::onEvent(addButton(central, layout, "btnAsk", "Ask"), &QPushButton::clicked, this, [this] {
            const plat::Answer a = plat::messageDlg(QStringLiteral("Save changes?"),
                                                    plat::DlgType::Confirmation,
                                                    plat::YesBtn | plat::NoBtn | plat::CancelBtn);
            label_->setText(QStringLiteral("Answer: ") + plat::answerName(a));
            plat::showMessage(QStringLiteral("You said ") + plat::answerName(a));
        });
        plat::onEvent(addButton(central, layout, "btnDialog", "Dialog..."), &QPushButton::clicked,
                      this, [this] {
                          TargetDialog dialog(this);
                          const int result = plat::execModal(&dialog);
                          plat::showMessage(QStringLiteral("Dialog result %1").arg(result));
                      });
        plat::onEvent(addButton(central, layout, "btnThrow", "Throw"), &QPushButton::clicked, this,
                      [] { throw plat::Error(QStringLiteral("Handler failed")); });
        plat::onEvent(addButton(central, layout, "btnQuit", "Quit"), &QPushButton::clicked, this, [] {
            plat::App::requestQuit();
            plat::showMessage(QStringLiteral("Shown after the quit request"));
        });
        // A window-system call the offscreen platform lacks, and a warning of the program's own.
        plat::onEvent(addButton(central, layout, "btnRaise", "Raise"), &QPushButton::clicked, this, [this] {
            raise();
            qWarning("drivertarget: raised");
        });
        addButton(central, layout, "btnDisabled", "Disabled")->setEnabled(false);
        setCentralWidget(central);
        resize(320, 240);
    }

private:
    QLabel* label_ = nullptr;
};

// A blocking start-up step behind a window of its own, which services the window's messages for
// 1.5 seconds unless its Stop button is pressed.
void busyStep()
{
    QWidget busy;
    busy.setWindowTitle(QStringLiteral("Busy Window"));
    auto* stop = new QPushButton(QStringLiteral("Stop"), &busy);
    stop->setObjectName(QStringLiteral("btnStop"));
    bool stopped = false;
    plat::onEvent(stop, &QPushButton::clicked, &busy, [&stopped] { stopped = true; });
    // A button no user can see: a script's invoke of it waits for the message loop.
    auto* hidden = new QPushButton(QStringLiteral("Hidden Stop"), &busy);
    hidden->setObjectName(QStringLiteral("btnHiddenStop"));
    hidden->setVisible(false);
    plat::onEvent(hidden, &QPushButton::clicked, &busy, [&stopped] { stopped = true; });
    busy.show();
    QElapsedTimer t;
    t.start();
    {
        plat::InputPoint point(&busy);
        while (!stopped && t.elapsed() < 1500) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    plat::showMessage(stopped ? QStringLiteral("Stopped") : QStringLiteral("Ran to the end"));
}

} // namespace

int main(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("Driver Target"));
    TargetWindow window;
    return app.run(&window, [] {
        if (plat::App::paramStr(1) == QLatin1String("--fail"))
            throw plat::Error(QStringLiteral("Start-up failed: no data"));
        if (plat::App::paramStr(1) == QLatin1String("--abort"))
            throw plat::Abort();
        if (plat::App::paramStr(1) == QLatin1String("--greet"))
            plat::showMessage(QStringLiteral("Welcome"));
        if (plat::App::paramStr(1) == QLatin1String("--busy"))
            busyStep();
    });
}
