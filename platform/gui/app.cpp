#include <plat/gui/app.h>

#include <plat/gui/dialogs.h>
#include <plat/gui/driver.h>
#include <plat/core/commitpoint.h>
#include <plat/core/errors.h>
#include <plat/net/net.h>
#include <plat/paint/icons.h>
#include <plat/core/winpath.h>
#include <plat/db/sqldb.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace plat {

using detail::handlerDepth;
using detail::modalDepth;

namespace {

struct AppState {
    QString title;
    QStringList args;
    QPointer<QWidget> mainForm;
    QApplication* qapp = nullptr;
    QObject* watcher = nullptr;
    bool quit = false;
    bool inExec = false;
    bool waitCursor = false;
    std::function<void(const QString&)> onException;
    // Qt sees only the program name: the launch arguments are the host's, position by position,
    // and one that looks like a Qt option ("-platform", "-style", "-reverse") must not be taken.
    int qtArgc = 1;
    char* qtArgv[2] = {nullptr, nullptr};
};

AppState& state()
{
    static AppState s;
    return s;
}

// Qt's quit() outside exec() is lost, and inside a handler it would cut the handler short:
// the loop ends only here, once no handler runs.
void endLoopIfDue()
{
    if (state().quit && state().inExec && handlerDepth == 0)
        QCoreApplication::exit(0);
}

// The main form's close ends the program; a close the form refused leaves it visible.
class MainFormWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> form = qobject_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [form] {
                if (!form || !form->isVisible())
                    App::requestQuit();
            });
        }
        return false;
    }
};

// The desktop style, but with drawn pictures for the buttons that show a tool bar's or menu
// bar's hidden items: every tool bar and menu bar asks for them when it is made, and the
// style's own pictures cost a start-up the loading of every image format plugin.
class AppStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (which) {
        case SP_ToolBarHorizontalExtensionButton: {
            const Qt::LayoutDirection dir = option ? option->direction
                                                   : widget ? widget->layoutDirection()
                                                            : QGuiApplication::layoutDirection();
            return icons::icon(dir == Qt::RightToLeft ? icons::Picture::MoreLeft : icons::Picture::MoreRight);
        }
        case SP_ToolBarVerticalExtensionButton:
            return icons::icon(icons::Picture::MoreDown);
        default:
            return QProxyStyle::standardIcon(which, option, widget);
        }
    }
};

// The form font every window of the suite uses: "MS Sans Serif" 8 points, 11 pixels high at 96
// to the inch; where it is missing, the nearest sans face that keeps captions inside their
// groups. One font for all windows is also one face to load at start-up.
QFont formFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(11);
    return f;
}

// Between SQL statements, which block, the windows handle their events (a repaint, a click on
// a button that ends the program) at most every 50 ms; once the end is requested no further
// statement is sent.
bool betweenStatements()
{
    static QElapsedTimer last;
    if (!last.isValid() || last.elapsed() >= 50) {
        QCoreApplication::processEvents();
        last.start();
    }
    return !state().quit;
}

// The offscreen platform (of a scripted run, a test or a benchmark) cannot raise, lower or
// size-hint a window and says so at each use ("This plugin does not support raise()"); in a test's,
// demo's or benchmark's output those notes only bury what matters. Every other message goes on to
// the handler before this one.
QtMessageHandler g_messagesBefore = nullptr;

void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    g_messagesBefore(type, context, message);
}

// The failure text of an exception escaping start-up or a handler.
QString failureText()
{
    try {
        throw;
    } catch (const Abort& e) {
        return e.message();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

App::App(int& argc, char** argv, const QString& title)
{
    // A scripted run on a machine with no display still needs a platform to draw on.
    if (qEnvironmentVariableIsSet("LUMETRA_SCRIPT") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if ((qEnvironmentVariableIsSet("LUMETRA_SCRIPT") || qgetenv("QT_QPA_PLATFORM") == "offscreen") &&
        !g_messagesBefore)
        g_messagesBefore = qInstallMessageHandler(&quietPlatformNotes);
    AppState& s = state();
    s.args.clear();
    for (int i = 0; i < argc; ++i)
        s.args << QString::fromLocal8Bit(argv[i]);
    s.qtArgc = 1;
    s.qtArgv[0] = argv[0];
    s.qapp = new QApplication(s.qtArgc, s.qtArgv);
    QApplication::setStyle(new AppStyle);
    QApplication::setFont(formFont());
    // Nothing ends the loop behind the program's back; the main form's close requests the end.
    QApplication::setQuitOnLastWindowClosed(false);
    s.quit = false;
    setTitle(title);
    // While a network client waits, the windows repaint and take clicks (a script's idle lines
    // too); once the program is asked to end (Close, the close box), the transfer stops and no
    // further one starts.
    net::setProgressHook([](qint64, qint64) {
        const InputPoint point(state().mainForm, true);
        processEvents();
        return !App::quitRequested();
    });
    db::setStatementHook(&betweenStatements);
    detail::loadScriptFromEnvironment();
}

App::~App()
{
    AppState& s = state();
    detail::stopDriver();
    setWaitCursor(false);
    delete s.watcher;
    s.watcher = nullptr;
    s.mainForm = nullptr;
    net::setProgressHook({});
    db::setStatementHook({});
    delete s.qapp;
    s.qapp = nullptr;
    s.onException = nullptr;
    s.quit = false;
    s.inExec = false;
}

QString App::title() { return state().title; }

void App::setTitle(const QString& title)
{
    state().title = title;
    // Only the name: a display name would be appended to every window caption on X11.
    QCoreApplication::setApplicationName(title);
}

int App::paramCount() { return qMax(0, int(state().args.size()) - 1); }

QString LaunchArguments::paramStr(int i) const
{
    if (!own_)
        return App::paramStr(i);
    return i >= 1 && i <= args_.size() ? args_[i - 1] : QString();
}

QString App::paramStr(int i)
{
    if (i == 0)
        return winPath(QCoreApplication::applicationFilePath());
    return state().args.value(i);
}

int App::run(QWidget* mainForm, const std::function<void()>& startup)
{
    AppState& s = state();
    s.mainForm = mainForm;
    if (mainForm) {
        if (!s.watcher)
            s.watcher = new MainFormWatcher;
        mainForm->installEventFilter(s.watcher);
    }
    detail::driverArmed = true;

    QString failure;
    bool failed = false;
    ++handlerDepth;
    try {
        if (startup)
            startup();
        commitPoint();
    } catch (...) {
        failed = true;
        failure = failureText();
    }
    --handlerDepth;
    if (failed) {
        messageBox(failure, QStringLiteral("Application Error"), OKBtn, Icon::Error);
        return 1;
    }
    if (!mainForm || s.quit)
        return 0;
    mainForm->show();
    if (s.quit)
        return 0;
    s.inExec = true;
    detail::kickDriver();
    const int rc = QApplication::exec();
    s.inExec = false;
    return rc;
}

QWidget* App::mainForm() { return state().mainForm; }

void App::requestQuit()
{
    state().quit = true;
    endLoopIfDue();
}

bool App::quitRequested() { return state().quit; }

void App::resetQuitRequest() { state().quit = false; }

void App::setOnException(std::function<void(const QString& message)> handler)
{
    state().onException = std::move(handler);
}

namespace {

// A failure that escaped a handler: the program's exception event, else the standard box.
void reportFailure(const QString& text)
{
    if (state().onException)
        state().onException(text);
    else
        showError(text);
}

} // namespace

void guarded(const std::function<void()>& handler)
{
    ++handlerDepth;
    try {
        handler();
    } catch (const Abort&) {
        // Silent abort: the operation is cancelled and nothing is shown.
    } catch (...) {
        reportFailure(failureText());
    }
    try {
        commitPoint();
    } catch (...) {
        reportFailure(failureText());
    }
    --handlerDepth;
    endLoopIfDue();
}

int execModal(QDialog* dialog)
{
    commitPoint();
    struct Depth {
        Depth() { ++modalDepth; }
        ~Depth() { --modalDepth; }
    } depth;
    return dialog->exec();
}

void setWaitCursor(bool wait)
{
    AppState& s = state();
    if (wait == s.waitCursor || !qApp)
        return;
    s.waitCursor = wait;
    if (wait)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

bool waitCursor() { return state().waitCursor; }

void processEvents() { QCoreApplication::processEvents(); }

} // namespace plat
