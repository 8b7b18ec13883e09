/*
 * Keeps the queues of script lines and the driver that plays a LUMETRA_SCRIPT file. In-process
 * ScriptedDialogs queues stack above the single file queue, activeQueue() takes the newest one,
 * and record() writes each event to that queue and to the transcript file.
 * loadScriptFromEnvironment() checks every line before anything runs, then creates the Driver. The
 * Driver's timer waits until the program is idle and runs the next idle verb through a queued
 * call, or runs it in place while an InputPoint's step is open. Dialog lines are left for dialogs
 * to take, and an exhausted queue without "stay" closes the windows.
 */
#include <plat/gui/driver.h>

#include <plat/gui/app.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace plat::detail {

int handlerDepth = 0;
int modalDepth = 0;
int dialogDepth = 0;
bool driverArmed = false;

namespace {

QList<ScriptQueue*>& queueStack()
{
    // A function-local static is built on first use, so it exists before any other static object's
    // constructor needs it.
    static QList<ScriptQueue*> stack;
    return stack;
}

ScriptQueue*& fileQueue()
{
    static ScriptQueue* queue = nullptr;
    return queue;
}

// Tabs would split the transcript's fields and line breaks its lines.
QString escapeField(QString s)
{
    // "\r\n" is replaced first so that a CRLF pair becomes one "\n" and not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return s;
}

[[noreturn]] void endWithScriptFailure()
{
    // _Exit skips stdio flushing and exit handlers, so the messages printed just before would be
    // lost without these flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    // A script that does not fit must fail the run at once, not wander on or hang.
    std::_Exit(2);
}

} // namespace

ScriptQueue* activeQueue()
{
    // A living test object always wins over the file queue.
    if (!queueStack().isEmpty())
        return queueStack().last();
    return fileQueue();
}

void pushQueue(ScriptQueue* queue) { queueStack().append(queue); }
// removeOne lets ScriptedDialogs objects end in any order.
void popQueue(ScriptQueue* queue) { queueStack().removeOne(queue); }

QString scriptVerb(const QString& line)
{
    const QString t = line.trimmed();
    const int sp = t.indexOf(QLatin1Char(' '));
    // Example: "  Answer Yes " gives the verb "answer" and the argument "Yes"; only the verb is
    // lower-cased.
    return (sp < 0 ? t : t.left(sp)).toLower();
}

QString scriptArgument(const QString& line)
{
    const QString t = line.trimmed();
    const int sp = t.indexOf(QLatin1Char(' '));
    return sp < 0 ? QString() : t.mid(sp + 1).trimmed();
}

std::optional<FontSpec> parseFontSpec(const QString& spec)
{
    // Example: "Arial, 12, Bold" gives Arial, 12 points, bold. A number counts only as the second
    // field and only above 0, so "Arial,bold,12" and "Arial,0" both fail.
    const QStringList parts = spec.split(QLatin1Char(','));
    FontSpec f;
    f.family = parts.value(0).trimmed();
    if (f.family.isEmpty())
        return std::nullopt;
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed().toLower();
        bool ok = false;
        const int size = p.toInt(&ok);
        if (ok && i == 1 && size > 0)
            f.size = size;
        else if (p == QLatin1String("bold"))
            f.bold = true;
        else if (p == QLatin1String("italic"))
            f.italic = true;
        else
            return std::nullopt;
    }
    return f;
}

bool isDialogVerb(const QString& verb)
{
    for (const DialogVerb& v : dialogVerbs())
        if (v.verb == verb)
            return true;
    return false;
}

QString checkScriptLine(const QString& line)
{
    const QString verb = scriptVerb(line);
    const QString arg = scriptArgument(line);
    // Dialog verbs are looked up before the idle verb names.
    for (const DialogVerb& v : dialogVerbs())
        if (v.verb == verb)
            return v.check(arg);
    // The idle verbs, which the driver runs itself.
    if (verb == QLatin1String("close") || verb == QLatin1String("stay"))
        return {};
    if (verb == QLatin1String("invoke") || verb == QLatin1String("grab") || verb == QLatin1String("run"))
        return arg.isEmpty() ? QStringLiteral("argument missing") : QString();
    if (verb == QLatin1String("resize")) {
        const QStringList wh = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okW = false, okH = false;
        // toInt gives 0 on failure, so "800 600" passes while "800", "800 0" and "800 x" fail.
        if (wh.size() == 2 && wh[0].toInt(&okW) > 0 && wh[1].toInt(&okH) > 0 && okW && okH)
            return {};
        return QStringLiteral("resize needs a width and a height");
    }
    return QStringLiteral("unknown verb");
}

QString addScriptLine(ScriptQueue& queue, const QString& line)
{
    const QString t = line.trimmed();
    // Blank lines and comments are neither errors nor queued.
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return {};
    const QString error = checkScriptLine(t);
    if (!error.isEmpty())
        return error;
    // "stay" is never queued; it only sets the flag, wherever it stands in the script.
    if (scriptVerb(t) == QLatin1String("stay"))
        queue.stay = true;
    else
        queue.lines.append(t);
    return {};
}

std::optional<QString> takeLine(ScriptQueue& queue, const QString& verb)
{
    // Only the head line is looked at; a line for another verb stays queued for the dialog it
    // belongs to.
    if (queue.lines.isEmpty() || scriptVerb(queue.lines.first()) != verb)
        return std::nullopt;
    return scriptArgument(queue.lines.takeFirst());
}

void record(const QString& kind, const QString& caption, const QString& text,
            const QString& answer)
{
    // Only the newest test object gets the record, but the transcript gets every line. The file is
    // opened per line and closed when f goes out of scope, so each line is written before a later
    // _Exit.
    if (!queueStack().isEmpty())
        queueStack().last()->shown.append({kind, caption, text, answer});
    const QString path = qEnvironmentVariable("LUMETRA_TRANSCRIPT");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "cannot write the transcript %s\n", qPrintable(path));
        return;
    }
    const QString line = escapeField(kind) + QLatin1Char('\t') + escapeField(caption) +
                         QLatin1Char('\t') + escapeField(text) + QLatin1Char('\t') +
                         escapeField(answer) + QLatin1Char('\n');
    f.write(line.toUtf8());
}

void scriptError(const QString& kind, const QString& caption, const QString& text,
                 const QString& answer)
{
    record(kind, caption, text, answer);
    std::fprintf(stderr, "script error: %s %s: %s\n", qPrintable(kind), qPrintable(text),
                 qPrintable(answer));
    // The process ends only when the file queue is the active one; under a test object the error
    // is just recorded and printed.
    if (queueStack().isEmpty() && fileQueue())
        endWithScriptFailure();
}

void runScriptCommand(const QString& verb, const QString& command)
{
    QProcess sh;
    // The command's output goes straight to this process's stdout and stderr.
    sh.setProcessChannelMode(QProcess::ForwardedChannels);
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QString result;
    if (!sh.waitForStarted(-1))
        result = QStringLiteral("not started: ") + sh.errorString();
    else if (!sh.waitForFinished(-1) || sh.exitStatus() != QProcess::NormalExit)
        result = QStringLiteral("crashed");
    else
        result = QStringLiteral("exit %1").arg(sh.exitCode());
    // Only exit code 0 counts as success; a non-zero exit, a crash or a failed start is a script
    // error.
    if (result == QLatin1String("exit 0"))
        record(verb, QString(), command, result);
    else
        scriptError(verb, QString(), command, result);
}

bool idle()
{
    // Example: a handler (handlerDepth 1) that opened a program modal dialog (modalDepth 1) is
    // waiting in that dialog's loop, so the dialog counts as idle and verbs can act on it.
    return driverArmed && handlerDepth <= modalDepth && dialogDepth == 0 &&
           !QApplication::activePopupWidget();
}

bool scriptFromFile() { return fileQueue() != nullptr; }

namespace {

// The open input points, innermost last, each with the handler depth it was opened at.
struct OpenInputPoint {
    // A QPointer reads as null once the window is destroyed, so a closed window is never handed
    // out.
    QPointer<QWidget> window;
    int depth = 0;
    bool takesClose = false;
};

QList<OpenInputPoint>& inputPoints()
{
    static QList<OpenInputPoint> points;
    return points;
}

} // namespace

QWidget* inputPointWindow()
{
    // Like idle(), except that the handler depth is not compared with the modal depth; instead the
    // innermost point must have been opened at the current handler depth, so any handler running
    // above the step hides it.
    if (!driverArmed || inputPoints().isEmpty() || dialogDepth != 0 || QApplication::activePopupWidget())
        return nullptr;
    const OpenInputPoint& p = inputPoints().last();
    return p.depth == handlerDepth ? p.window.data() : nullptr;
}

bool inputPointTakesClose()
{
    return inputPointWindow() && inputPoints().last().takesClose;
}

namespace {

// Runs the idle verbs of the LUMETRA_SCRIPT queue. A repeating timer only looks; the verb runs
// from a queued call, so that a modal dialog it opens does not block the timer (Qt does not
// re-enter a timer whose slot is still running).
class Driver : public QObject {
public:
    Driver()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

    // Looks at once instead of at the next timer tick (the loop has just started, or a verb ran).
    void kick() { QTimer::singleShot(0, this, [this] { tick(); }); }

private:
    void tick()
    {
        ScriptQueue* queue = fileQueue();
        // While a posted verb is pending, a test queue is active or the program is busy, no verb
        // is posted; an open input point may still run the file queue's head in place. waiting_ is
        // reset so the one-second wait for a dialog starts over.
        if (pending_ || !queue || activeQueue() != queue || !idle()) {
            waiting_.invalidate();
            if (!pending_ && queue && activeQueue() == queue)
                runAtInputPoint(*queue);
            return;
        }
        if (queue->lines.isEmpty()) {
            // Without "stay" an exhausted script closes the windows, one per posted call, until
            // the program quits.
            if (!queue->stay)
                post([this] { closeWhenExhausted(); });
            return;
        }
        const QString line = queue->lines.first();
        // A dialog line at the head while idle is waited for; if no dialog takes it within about
        // 1000 ms, scriptError ends the file run.
        if (isDialogVerb(scriptVerb(line))) {
            // The dialog this line is for may still be on its way through posted events.
            if (!waiting_.isValid())
                waiting_.start();
            else if (waiting_.elapsed() > 1000)
                scriptError(QStringLiteral("script"), QString(), line,
                            QStringLiteral("no dialog to take it"));
            return;
        }
        waiting_.invalidate();
        // The line is taken before posting, and pending_ keeps further ticks from acting until it
        // has run.
        queue->lines.removeFirst();
        post([this, line] { runVerb(line); });
    }

    // A blocking step that services its window's messages: the next idle verb that a user could
    // do there runs here and now (the step is inside this timer's event already); the others, and
    // dialog lines, wait.
    void runAtInputPoint(ScriptQueue& queue)
    {
        if (!inputPointWindow() || queue.lines.isEmpty())
            return;
        const QString line = queue.lines.first();
        const QString verb = scriptVerb(line);
        // grab always runs here; close only when the point takes it; invoke only when its target
        // is visible, or missing so that invoke records "not found".
        const bool here = verb == QLatin1String("grab")
                          || (verb == QLatin1String("close") && inputPointTakesClose())
                          || (verb == QLatin1String("invoke") && clickable(scriptArgument(line)));
        if (!here)
            return;
        queue.lines.removeFirst();
        runVerb(line);
    }

    template <class F>
    void post(F f)
    {
        // pending_ is cleared before f runs, so a modal dialog that f opens and blocks in does not
        // stop the driver from serving that dialog's loop; kick() afterwards looks again at once
        // instead of after 10 ms.
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, f] {
                pending_ = false;
                f();
                kick();
            },
            Qt::QueuedConnection);
    }

    static QString captionOf(QWidget* w) { return w ? w->windowTitle() : QString(); }

    // Active modal widget, active window, main form, then the other top-level widgets.
    static QList<QWidget*> searchRoots()
    {
        QList<QWidget*> roots;
        auto add = [&roots](QWidget* w) {
            if (w && !roots.contains(w))
                roots.append(w);
        };
        // The order decides which window wins when several hold a child of the same name.
        add(QApplication::activeModalWidget());
        add(QApplication::activeWindow());
        add(App::mainForm());
        for (QWidget* w : QApplication::topLevelWidgets())
            add(w);
        return roots;
    }

    // The action or button `invoke` would act on, and the window it was found in.
    struct Target {
        QWidget* root = nullptr;
        QAction* action = nullptr;
        QAbstractButton* button = nullptr;
    };
    static Target find(const QString& name)
    {
        for (QWidget* root : searchRoots()) {
            QAction* action = root->findChild<QAction*>(name);
            // findChild searches only descendants, so a root that is itself the named button is
            // checked first.
            QAbstractButton* button = qobject_cast<QAbstractButton*>(root);
            if (!button || button->objectName() != name)
                button = root->findChild<QAbstractButton*>(name);
            // An action wins over a button of the same name in the same root.
            if (action || button)
                return {root, action, button};
        }
        return {};
    }

    // Whether a user could click it now; one that is not there is left to invoke, which says so.
    static bool clickable(const QString& name)
    {
        const Target t = find(name);
        if (t.action)
            return t.action->isVisible();
        return !t.button || t.button->isVisible();
    }

    // Whether the open modal dialog keeps input from `window`, as it keeps a user's clicks: an
    // application-modal dialog blocks every other window, a window-modal one the windows it
    // belongs to; neither blocks itself or a window of its own.
    static bool blockedByModal(QWidget* window)
    {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal dialog, or no window, nothing is blocked.
        if (!modal || !window)
            return false;
        for (QWidget* w = window; w; w = w->parentWidget())
            if (w == modal)
                return false;
        if (modal->windowModality() == Qt::ApplicationModal)
            return true;
        // A window-modal dialog blocks the window of any of its ancestors.
        for (QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
            if (w->window() == window)
                return true;
        return false;
    }

    void invoke(const QString& name)
    {
        const Target t = find(name);
        if (!t.root) {
            scriptError(QStringLiteral("invoke"), QString(), name, QStringLiteral("not found"));
            return;
        }
        // find() returns a root only together with an action or a button, so one of the two is set
        // here.
        const bool enabled = t.action ? t.action->isEnabled() : t.button->isEnabled();
        const bool blocked = blockedByModal(t.root->window());
        // Recorded before acting, so the transcript line comes before those of any dialog the
        // action opens.
        record(QStringLiteral("invoke"), captionOf(t.root->window()), name,
               blocked    ? QStringLiteral("blocked")
               : enabled ? QStringLiteral("OK")
                          : QStringLiteral("disabled"));
        if (!enabled || blocked)
            return;
        if (t.action)
            t.action->trigger();
        else
            t.button->click();
    }

    void runVerb(const QString& line)
    {
        const QString verb = scriptVerb(line);
        const QString arg = scriptArgument(line);
        QWidget* main = App::mainForm();
        if (verb == QLatin1String("invoke")) {
            invoke(arg);
        } else if (verb == QLatin1String("resize")) {
            // Lines of the file queue passed checkScriptLine, so there are two positive numbers
            // here.
            const QStringList wh = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!main) {
                scriptError(verb, QString(), arg, QStringLiteral("no main window"));
                return;
            }
            record(verb, captionOf(main), wh.join(QLatin1Char(' ')), QStringLiteral("OK"));
            main->resize(wh[0].toInt(), wh[1].toInt());
        } else if (verb == QLatin1String("close")) {
            if (!main) {
                scriptError(verb, QString(), QString(), QStringLiteral("no main window"));
                return;
            }
            const QString caption = captionOf(main);
            // The form may refuse the close; only an accepted close requests the quit.
            const bool closed = main->close();
            record(verb, caption, QString(),
                   closed ? QStringLiteral("OK") : QStringLiteral("refused"));
            if (closed)
                App::requestQuit();
        } else if (verb == QLatin1String("run")) {
            // The script plays the program's outside world between two verbs (a host writes
            // Qel.ini and then resizes the window).
            runScriptCommand(verb, arg);
        } else if (verb == QLatin1String("grab")) {
            // The active modal dialog is grabbed first, then the main form, then the input point's
            // window.
            QWidget* target = QApplication::activeModalWidget();
            if (!target)
                target = main;
            if (!target)
                target = inputPointWindow();
            if (!target) {
                scriptError(verb, QString(), arg, QStringLiteral("no window"));
                return;
            }
            // Saved as PNG whatever extension the path has.
            const bool saved = target->grab().save(arg, "PNG");
            record(verb, captionOf(target), arg,
                   saved ? QStringLiteral("OK") : QStringLiteral("failed"));
        } else {
            scriptError(QStringLiteral("script"), QString(), line, QStringLiteral("unknown verb"));
        }
    }

    // An exhausted script ends the program: the open modal dialog first, then the main form.
    // A window that refuses twice would keep the run alive forever, so that fails the run.
    void closeWhenExhausted()
    {
        if (!idle())
            return;
        // The active modal widget is used only while a program modal dialog is counted open.
        QWidget* target = modalDepth > 0 ? QApplication::activeModalWidget() : nullptr;
        if (!target)
            target = App::mainForm();
        if (!target) {
            App::requestQuit();
            return;
        }
        // A target still there after an earlier close has refused; closing it again would loop
        // forever, so this is a script error.
        if (target == lastClosed_) {
            scriptError(QStringLiteral("close"), captionOf(target), QString(),
                        QStringLiteral("refused"));
            return;
        }
        lastClosed_ = target;
        const QString caption = captionOf(target);
        bool closed;
        // A dialog is rejected, as by Cancel, and counted as closed without asking it.
        if (auto* dialog = qobject_cast<QDialog*>(target)) {
            dialog->reject();
            closed = true;
        } else {
            closed = target->close();
        }
        record(QStringLiteral("close"), caption, QString(),
               closed ? QStringLiteral("OK (default)") : QStringLiteral("refused (default)"));
        // Closing a dialog does not quit; the following call closes the next modal dialog or the
        // main form.
        if (closed && target == App::mainForm())
            App::requestQuit();
    }

    QTimer timer_;
    QElapsedTimer waiting_;
    QPointer<QWidget> lastClosed_;
    bool pending_ = false;
};

Driver*& driverInstance()
{
    static Driver* driver = nullptr;
    return driver;
}

} // namespace

void loadScriptFromEnvironment()
{
    const QString path = qEnvironmentVariable("LUMETRA_SCRIPT");
    // The script is loaded once; later calls do nothing while a file queue exists.
    if (path.isEmpty() || fileQueue())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        record(QStringLiteral("script"), QString(), path, QStringLiteral("cannot read"));
        std::fprintf(stderr, "cannot read the script %s\n", qPrintable(path));
        endWithScriptFailure();
    }
    auto* queue = new ScriptQueue;
    queue->fromFile = true;
    // A '\r' left by CRLF line ends is removed by the trimming in addScriptLine.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString error = addScriptLine(*queue, line);
        // The first invalid line ends the process before the driver exists, so no line of a faulty
        // script ever runs.
        if (!error.isEmpty()) {
            record(QStringLiteral("script"), QString(), line.trimmed(), error);
            std::fprintf(stderr, "script %s: %s: %s\n", qPrintable(path),
                         qPrintable(line.trimmed()), qPrintable(error));
            endWithScriptFailure();
        }
    }
    // The queue is installed only after every line passed its check.
    fileQueue() = queue;
    driverInstance() = new Driver;
}

void kickDriver()
{
    if (driverInstance())
        driverInstance()->kick();
}

} // namespace plat::detail

namespace plat {

InputPoint::InputPoint(QWidget* window, bool takesClose)
{
    // The handler depth at opening is kept; inputPointWindow() offers the window only while the
    // current depth equals it.
    detail::inputPoints().append({window, detail::handlerDepth, takesClose});
    // The step's first message point looks at the script at once.
    detail::kickDriver();
}

InputPoint::~InputPoint()
{
    // removeLast pairs each destructor with the newest point, so points must end in the reverse
    // order of their opening.
    detail::inputPoints().removeLast();
}

} // namespace plat

namespace plat::detail {

void stopDriver()
{
    // The driver goes first because its tick reads the file queue; driverArmed is reset so that
    // idle() is false until App::run sets it again.
    delete driverInstance();
    driverInstance() = nullptr;
    delete fileQueue();
    fileQueue() = nullptr;
    driverArmed = false;
}

} // namespace plat::detail
