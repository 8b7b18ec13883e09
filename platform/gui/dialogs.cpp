// The dialog service's help, transcript lines of other verbs, and in-process scripts. The kinds of
// dialog themselves are in dialogkinds.cpp.
#include <plat/gui/dialogs.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/driver.h>

#include <QProcess>

namespace plat {

using detail::record;

// With no viewer configured, help becomes an information box on the dialog service path, so a
// script or a headless run answers it like any other box.
void showHelp(const QString& helpFile, int context)
{
    const QString viewer = config().helpViewer.trimmed();
    if (viewer.isEmpty()) {
        detail::showBox(QStringLiteral("help"),
                        QStringLiteral("No help viewer is set up.\nHelp file: %1\nContext: %2")
                            .arg(helpFile)
                            .arg(context),
                        App::title(), OKBtn, Icon::Information);
        return;
    }
    // The configured viewer is split like a command line: for "hv -x", "hv" is the program and
    // "-x" comes before the file and the context number that are appended below.
    QStringList args = QProcess::splitCommand(viewer);
    const QString program = args.takeFirst();
    QString file = helpFile;
    try {
        file = hostPath(helpFile);
    } catch (const std::exception&) {
        // The viewer gets the name as given and reports it missing itself.
    }
    args << file << QString::number(context);
    // The viewer runs detached and is not waited for, so only a failure to start is noticed here.
    const bool started = QProcess::startDetached(program, args);
    // The transcript line keeps the help file as given, not its host path, and the context as its
    // text.
    record(QStringLiteral("help"), helpFile, QString::number(context),
           started ? viewer : QStringLiteral("viewer not started: ") + viewer);
    if (!started)
        showMessage(QStringLiteral("The help viewer could not be started:\n%1").arg(viewer));
}

void transcript(const QString& kind, const QString& caption, const QString& text,
                const QString& answer)
{
    record(kind, caption, text, answer);
}

ScriptedDialogs::ScriptedDialogs(const QStringList& lines)
    : queue_(std::make_unique<detail::ScriptQueue>())
{
    for (const QString& line : lines)
        push(line);
    // The queue is pushed only after every line has passed push, so a bad line throws before
    // anything is registered and no pop is owed.
    detail::pushQueue(queue_.get());
}

// Pops the same queue the constructor pushed.
ScriptedDialogs::~ScriptedDialogs() { detail::popQueue(queue_.get()); }

void ScriptedDialogs::push(const QString& line)
{
    const QString error = detail::addScriptLine(*queue_, line);
    if (!error.isEmpty())
        throw Error(QStringLiteral("script line \"%1\": %2").arg(line, error));
}

const QList<ScriptedDialogs::Shown>& ScriptedDialogs::shown() const { return queue_->shown; }

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : queue_->shown)
        out << s.text;
    return out;
}

// Only the record of shown dialogs is emptied; lines not yet taken stay queued and still count in
// pending().
void ScriptedDialogs::clear() { queue_->shown.clear(); }

int ScriptedDialogs::pending() const { return int(queue_->lines.size()); }

} // namespace plat
