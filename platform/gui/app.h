#pragma once
// The application object: title, launch arguments, the start-up run before the message loop,
// the quit request, the handler guard, the wait cursor and the unattended driver.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QDialog;
class QObject;

namespace plat {

// A form's launch arguments: the process's (App::paramStr), unless a test or a benchmark gave the
// form a list of its own.
class LaunchArguments {
public:
    void set(const QStringList& args)
    {
        args_ = args;
        own_ = true;
    }
    QString paramStr(int i) const;     // 1-based; "" beyond the last

private:
    QStringList args_;
    bool own_ = false;
};

class App {
public:
    // Creates the QApplication; loads LUMETRA_SCRIPT / LUMETRA_TRANSCRIPT when set.
    App(int& argc, char** argv, const QString& title);
    ~App();

    static QString title();
    static void setTitle(const QString& title);
    static int paramCount();           // launch arguments without the program name
    static QString paramStr(int i);    // 1-based; "" beyond the last

    // Runs `startup` (inside the start-up guard), then shows `mainForm` and runs the message loop.
    // A failure escaping start-up shows the "Application Error" box naming it and returns 1.
    // Returns 0 when the message loop ends.
    int run(QWidget* mainForm, const std::function<void()>& startup = {});
    static QWidget* mainForm();

    // Closing the main window or the program's own end only requests the end; it takes effect
    // when the running handler returns.
    static void requestQuit();
    static bool quitRequested();
    // Tests only: forgets a quit request so one process can check several.
    static void resetQuitRequest();

    // The application's exception event: when set, a failure that escapes a handler goes to it
    // (with the failure's text) instead of the standard error box. Silent aborts never do, nor
    // failures of the start-up run. An empty function restores the standard box.
    static void setOnException(std::function<void(const QString& message)> handler);
};

// Runs one event handler: an exception shows the standard error box and the program goes on;
// plat::Abort cancels silently. Commits pending table posts when the handler returns.
void guarded(const std::function<void()>& handler);

// Connects a signal to a guarded handler.
template <class Sender, class Signal>
void onEvent(Sender* sender, Signal signal, QObject* context, std::function<void()> handler)
{
    QObject::connect(sender, signal, context, [h = std::move(handler)](auto&&...) { guarded(h); });
}

// Shows a program's own modal dialog (New, Open, Find, ...); the unattended driver acts inside it.
int execModal(QDialog* dialog);

// Screen.Cursor := crHourGlass / crDefault: one application-wide setting, not a stack.
void setWaitCursor(bool wait);
bool waitCursor();
// RAII form for code that wants the cursor restored on every path.
class WaitCursor {
public:
    WaitCursor() { setWaitCursor(true); }
    ~WaitCursor() { setWaitCursor(false); }
};

// Lets the window repaint and take clicks while a blocking step runs (status lines, transfers).
void processEvents();

// A blocking step that services a shown window's messages while it works (a zip call behind its
// progress window, a network transfer). While one lives, a LUMETRA_SCRIPT's idle lines (invoke,
// grab, and close where `takesClose`) act at the step's message points as a user's clicks would:
// an invoke of a control that is not visible waits for the message loop, like the other idle
// verbs. grab pictures `window` when no modal dialog or main window is there. Dialog answers still
// wait for their dialogs, and an exhausted script ends the program only from the message loop.
class InputPoint {
public:
    explicit InputPoint(QWidget* window, bool takesClose = false);
    ~InputPoint();
    InputPoint(const InputPoint&) = delete;
    InputPoint& operator=(const InputPoint&) = delete;
};

} // namespace plat
