#pragma once
// Shared by the dialog service and the application object: the queue of script lines that answers
// dialogs (an in-process ScriptedDialogs object or the LUMETRA_SCRIPT file), the transcript, and
// the unattended driver that runs the idle verbs of a LUMETRA_SCRIPT file.
#include <plat/gui/dialogs.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace plat::detail {

struct ScriptQueue {
    QStringList lines;
    QList<ScriptedDialogs::Shown> shown;
    bool fromFile = false;   // the LUMETRA_SCRIPT queue: idle verbs run, exhaustion closes
    bool stay = false;
};

// The newest living ScriptedDialogs queue, else the LUMETRA_SCRIPT queue, else null.
ScriptQueue* activeQueue();
void pushQueue(ScriptQueue* queue);
void popQueue(ScriptQueue* queue);

// A script verb that answers a dialog (or, "shell", runs before the next dialog answers), with
// the check of its argument: empty when valid, else what is wrong. Every kind of dialog lists its
// verb here (dialogs.cpp); the driver waits for a dialog to take such a line and never runs it
// while the program is idle.
struct DialogVerb {
    QString verb;
    QString (*check)(const QString& argument);
};
const QList<DialogVerb>& dialogVerbs();
// A message box of a kind the transcript names on its own (such as "help").
Answer showBox(const QString& kind, const QString& text, const QString& caption, Buttons buttons,
               Icon icon);
bool isDialogVerb(const QString& verb);

// Empty when the line is a valid script line, else what is wrong with it.
QString checkScriptLine(const QString& line);
QString scriptVerb(const QString& line);       // lower case
QString scriptArgument(const QString& line);   // the rest of the line, as written
// "Arial,12,bold,italic": family, point size (0 when left out), flags. False when malformed.
struct FontSpec { QString family; int size = 0; bool bold = false; bool italic = false; };
std::optional<FontSpec> parseFontSpec(const QString& spec);
// Adds a line to a queue ("stay" sets the flag wherever it stands; blank lines and "#" comments
// are skipped). Returns the error text of an invalid line (the line is then not queued).
QString addScriptLine(ScriptQueue& queue, const QString& line);

// The argument of the next line when its verb is `verb`; the line is taken. Nothing (and nothing
// taken) when the queue is exhausted or the next line is for something else.
std::optional<QString> takeLine(ScriptQueue& queue, const QString& verb);

// Runs a script line's command through /bin/sh and waits for it; recorded under `verb` with its
// exit status, and a command that fails (or does not start) is a script error.
void runScriptCommand(const QString& verb, const QString& command);

// One line to the transcript file and to the active in-process queue's record.
void record(const QString& kind, const QString& caption, const QString& text,
            const QString& answer);
// A script that does not fit the program: recorded; a LUMETRA_SCRIPT run ends with exit code 2.
void scriptError(const QString& kind, const QString& caption, const QString& text,
                 const QString& answer);

// Nesting counters: guarded handlers, program modal dialogs (execModal), real service dialogs.
extern int handlerDepth;
extern int modalDepth;
extern int dialogDepth;
// Set by App::run: the driver acts only once the program's own start-up has begun.
extern bool driverArmed;
// Idle in the message loop: no guarded handler runs above the current event loop level.
bool idle();
// The innermost open InputPoint's window, when the step that opened it is the one running (no
// handler or dialog above it); null otherwise.
QWidget* inputPointWindow();
// Whether that input point takes the script's close.
bool inputPointTakesClose();

// Reads LUMETRA_SCRIPT (if set) and starts the driver; a missing file or an invalid line ends the
// process with exit code 2.
void loadScriptFromEnvironment();
void stopDriver();
// Lets the driver look at its script as soon as the message loop runs.
void kickDriver();
// True while a LUMETRA_SCRIPT file drives the program.
bool scriptFromFile();

} // namespace plat::detail
