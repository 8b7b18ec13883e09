#pragma once
// The dialog service: every message box, question, input box, file, folder, font and print
// dialog of every program goes through here.
//  - interactive: real Qt dialogs;
//  - in-process tests: a ScriptedDialogs object installed by the test answers from its queue;
//  - unattended: LUMETRA_SCRIPT names a script file whose lines answer the dialogs (and drive the
//    program when it is idle, see app.h); LUMETRA_TRANSCRIPT names a file to which each dialog
//    appends one line "kind<TAB>caption<TAB>text<TAB>answer" (line breaks in texts as "\n").
// Before a dialog shows, pending table posts are committed. While a quit is requested, message
// boxes return at once and questions count as their negative answer.
// Each kind of dialog (its script verb, scripted answer, default and real dialog) is one class in
// dialogkinds.cpp.
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

namespace plat {

namespace detail { struct ScriptQueue; }

enum class Answer { None, OK, Cancel, Abort, Retry, Ignore, Yes, No };

enum Button : unsigned {
    OKBtn = 1, CancelBtn = 2, YesBtn = 4, NoBtn = 8, AbortBtn = 16, RetryBtn = 32, IgnoreBtn = 64
};
using Buttons = unsigned;

enum class Icon { None, Information, Warning, Error, Question };

// Kinds of the message dialog; the caption is "Warning", "Error", "Information" or "Confirm".
enum class DlgType { Warning, Error, Information, Confirmation };

QString answerName(Answer a);      // "OK", "Cancel", "Yes", ...

// Plain message: caption the application title, no symbol, one OK button.
void showMessage(const QString& text);
// Message box with its own caption, buttons and symbol; returns the button pressed.
Answer messageBox(const QString& text, const QString& caption, Buttons buttons = OKBtn,
                  Icon icon = Icon::None);
// Message dialog of a kind: caption by kind, the kind's symbol, the buttons given.
Answer messageDlg(const QString& text, DlgType type, Buttons buttons);
// Standard error box of an uncaught failure: the text, the error symbol, OK; caption the title.
void showError(const QString& text);

// Input box: true and the new value on OK.
bool inputQuery(const QString& caption, const QString& prompt, QString& value);

struct FileDialogOptions {
    QString caption;
    QString initialDir;     // Windows form
    QString fileName;       // initial name
    // Windows form: description and mask in turn, "Pictures (*.jpg;*.bmp)|*.jpg;*.bmp|All (*.*)|*.*".
    // The descriptions show as they stand; a mask holds wildcards separated by ";".
    QString filter;
    bool save = false;
};

// One entry of a Windows-form filter: its text and its wildcards. "*.*" matches every name, as
// on Windows (also one without a dot); a description without a mask matches every name too.
struct FileFilterEntry {
    QString description;
    QStringList patterns;
};
QList<FileFilterEntry> parseFileFilter(const QString& filter);
// Gives a real file dialog the entries of a Windows-form filter, the first one chosen.
void applyFileFilter(QFileDialog& dialog, const QString& filter);
// Returns the chosen file as a Windows path, or nothing on Cancel.
std::optional<QString> fileDialog(const FileDialogOptions& options);
std::optional<QString> folderDialog(const QString& caption, const QString& initialDir);

// Font dialog: opens with `font`; on OK stores the choice in `font` and returns true. `onApply`
// (may be empty) is called for the dialog's Apply button.
bool fontDialog(QFont& font, const std::function<void(const QFont&)>& onApply = {});

struct PrintSettings {
    QString printerName;    // empty: the default printer
    int copies = 1;
    bool landscape = false;
    int fromPage = 0;       // 0 and 0: all pages
    int toPage = 0;
    QString pdfPath;        // set when printing goes to a PDF file (host path)
};
// Print dialog: opens with `settings`; on OK stores the choices and returns true.
bool printDialog(PrintSettings& settings);
// The report preview asks whether the script wants it saved to PDF and closed
// (script verb "preview <host path>.pdf"); nothing when the next script line is not "preview".
std::optional<QString> scriptedPreview();

// Help: runs the configured viewer with the file and context, or names them in a message.
void showHelp(const QString& helpFile, int context);

// Appends a transcript line (used by the driver for its own verbs).
void transcript(const QString& kind, const QString& caption, const QString& text,
                const QString& answer);

// Scripted answers for in-process tests: while an object lives, dialogs take their answers from
// its queue (the script verbs: "answer Yes", "text abc", "file C:\x.txt", "file cancel",
// "print /tmp/x.pdf", "print cancel", "preview /tmp/x.pdf", "font Arial,12,bold") and it records
// every dialog. "shell <command>" lines run through /bin/sh, waited for, when the next dialog
// comes and before it takes its own line (a command that fails is a script error). An exhausted queue gives the default answer (OK, or the negative one; Cancel for
// input, file, font and print dialogs), and so does a dialog whose next line is for another kind
// of dialog or an idle verb (the line stays queued). A box with only OK leaves an answer other than
// OK for the next box; an answer that is not a button of a question is a script error (recorded;
// a LUMETRA_SCRIPT run ends with exit code 2). The newest living object wins;
// LUMETRA_TRANSCRIPT, when set, gets the same lines.
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(const QStringList& lines = {});
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void push(const QString& line);
    struct Shown { QString kind, caption, text, answer; };
    const QList<Shown>& shown() const;
    QStringList texts() const;          // the text of each dialog shown, in order
    void clear();                       // forgets what was shown; queued lines stay
    int pending() const;                // queued lines not yet taken

private:
    std::unique_ptr<detail::ScriptQueue> queue_;
};

} // namespace plat
