// The kinds of dialog of the dialog service, each in one place: its script verb, its scripted
// answer, its answer without a person and its real dialog; and the one path they all take.
#include <plat/gui/dialogs.h>

#include <plat/core/commitpoint.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/driver.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <cstdio>

namespace plat {

using detail::record;
using detail::ScriptQueue;

namespace {

const QString kDefault = QStringLiteral(" (default)");
const QString kCancel = QStringLiteral("Cancel");

struct ButtonName {
    Answer answer;
    Button button;
    QMessageBox::StandardButton qt;
    const char* name;
};

const ButtonName kButtons[] = {
    {Answer::Yes, YesBtn, QMessageBox::Yes, "Yes"},
    {Answer::No, NoBtn, QMessageBox::No, "No"},
    {Answer::OK, OKBtn, QMessageBox::Ok, "OK"},
    {Answer::Cancel, CancelBtn, QMessageBox::Cancel, "Cancel"},
    {Answer::Abort, AbortBtn, QMessageBox::Abort, "Abort"},
    {Answer::Retry, RetryBtn, QMessageBox::Retry, "Retry"},
    {Answer::Ignore, IgnoreBtn, QMessageBox::Ignore, "Ignore"},
};

Button buttonOf(Answer a)
{
    for (const auto& b : kButtons)
        if (b.answer == a)
            return b.button;
    return Button(0);
}

Answer parseAnswer(const QString& name)
{
    for (const auto& b : kButtons)
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0)
            return b.answer;
    return Answer::None;
}

// What a box answers without a person: OK for a plain message, else its negative button.
Answer defaultAnswer(Buttons buttons)
{
    for (Button b : {NoBtn, CancelBtn, AbortBtn, OKBtn, IgnoreBtn, RetryBtn, YesBtn})
        if (buttons & b)
            for (const auto& n : kButtons)
                if (n.button == b)
                    return n.answer;
    return Answer::OK;
}

// Where the answer comes from.
enum class Source { Script, Default, Real };

Source sourceOf(ScriptQueue*& queue)
{
    queue = detail::activeQueue();
    if (queue)
        return Source::Script;
    // A real modal box on the offscreen platform would wait forever for a click nobody makes.
    const QString platform = QGuiApplication::platformName();
    if (!qApp || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return Source::Default;
    return Source::Real;
}

void warnUnscripted(const QString& kind, const QString& text)
{
    std::fprintf(stderr, "unscripted %s dialog on a headless display answered by default: %s\n",
                 qPrintable(kind), qPrintable(text));
}

QWidget* dialogParent()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return App::mainForm();
}

// Marks a real service dialog as showing, so the driver leaves the program alone meanwhile.
struct ShowingDialog {
    ShowingDialog() { ++detail::dialogDepth; }
    ~ShowingDialog() { --detail::dialogDepth; }
};

QString needsArgument(const QString& argument)
{
    return argument.isEmpty() ? QStringLiteral("argument missing") : QString();
}

// Runs the "shell" lines at the head of the queue, before the dialog that has come takes its
// answer. A command that fails is a script error.
void runShellLines(ScriptQueue& queue)
{
    const QString verb = QStringLiteral("shell");
    while (const std::optional<QString> command = detail::takeLine(queue, verb))
        detail::runScriptCommand(verb, *command);
}

// ---------------------------------------------------------------------------------------------
// Kinds of dialog. Each kind says in one place how it is answered:
//   - verb() and check(argument): the script verb that answers it, and whether a line's
//     argument is valid (empty text) or what is wrong with it; every script is checked whole
//     before it runs (dialogVerbs() below lists them for the script reader and the driver);
//   - kind, caption, text: what the transcript names;
//   - scripted(queue, result, error): takes the line meant for it and sets the answer; false
//     (nothing taken, result left alone) when the next line is for something else, or with
//     `error` set when the line does not fit it (a script error);
//   - fallback(): the answer with no one to ask (script exhausted, or a headless display);
//   - real(): the Qt dialog, for a person;
//   - answerText(result): the answer as the transcript writes it;
//   - kAnswersQuit: while a quit is requested it answers fallback() at once without showing.
// ask() is the one path every dialog takes. A new kind of dialog is one more such class, its
// public function and its line in dialogVerbs().

// The one path of every dialog: commit point, quit request, the script (after its shell lines),
// a headless default or the real dialog; one transcript line either way.
template <class Kind>
typename Kind::Result ask(const Kind& k)
{
    using Result = typename Kind::Result;
    commitPoint();
    if (Kind::kAnswersQuit && App::quitRequested()) {
        const Result r = k.fallback();
        record(k.kind, k.caption, k.text, k.answerText(r) + QStringLiteral(" (quit)"));
        return r;
    }
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        runShellLines(*queue);
        Result r = k.fallback();
        QString error;
        if (k.scripted(*queue, r, error)) {
            record(k.kind, k.caption, k.text, k.answerText(r));
            return r;
        }
        if (!error.isEmpty())
            detail::scriptError(k.kind, k.caption, k.text, error);
        else
            record(k.kind, k.caption, k.text, k.answerText(r) + kDefault);
        return r;
    }
    case Source::Default: {
        warnUnscripted(k.kind, k.text.isEmpty() ? k.caption : k.text);
        const Result r = k.fallback();
        record(k.kind, k.caption, k.text, k.answerText(r) + kDefault);
        return r;
    }
    case Source::Real:
        break;
    }
    const Result r = k.real();
    record(k.kind, k.caption, k.text, k.answerText(r));
    return r;
}

// A value or Cancel, as the transcript writes it.
QString valueText(const std::optional<QString>& value)
{
    return value.value_or(kCancel);
}

// ---- Message boxes and questions: "answer OK|Cancel|Yes|No|Retry|Abort|Ignore".

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct MessageBoxKind {
    using Result = Answer;
    static constexpr bool kAnswersQuit = true;
    static QString verb() { return QStringLiteral("answer"); }
    static QString check(const QString& argument)
    {
        return parseAnswer(argument) != Answer::None ? QString() : QStringLiteral("unknown answer");
    }

    QString kind, caption, text;
    Buttons buttons = OKBtn;
    Icon icon = Icon::None;

    bool scripted(ScriptQueue& queue, Answer& result, QString& error) const
    {
        if (queue.lines.isEmpty() || detail::scriptVerb(queue.lines.first()) != verb())
            return false;
        const QString name = detail::scriptArgument(queue.lines.first());
        const Answer a = parseAnswer(name);
        // A box with one OK button can only be answered OK; any other answer waits for the box
        // it was written for.
        if ((buttons == 0 || buttons == OKBtn) && a != Answer::OK)
            return false;
        queue.lines.removeFirst();
        if (!(buttons & buttonOf(a)) && !(buttons == 0 && a == Answer::OK)) {
            error = QStringLiteral("answer %1: not a button of this box").arg(name);
            return false;
        }
        result = a;
        return true;
    }
    Answer fallback() const { return defaultAnswer(buttons); }
    Answer real() const
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(caption);
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setIcon(qtIcon(icon));
        for (const auto& b : kButtons)
            if (buttons & b.button)
                box.addButton(b.qt);
        if (!buttons)
            box.addButton(QMessageBox::Ok);
        ShowingDialog showing;
        box.exec();
        const auto pressed = box.standardButton(box.clickedButton());
        for (const auto& b : kButtons)
            if (b.qt == pressed)
                return b.answer;
        return fallback();
    }
    static QString answerText(Answer a) { return answerName(a); }
};

Answer box(const QString& kind, const QString& text, const QString& caption, Buttons buttons,
           Icon icon)
{
    return ask(MessageBoxKind{kind, caption, text, buttons, icon});
}

QString boxKind(Buttons buttons, Icon icon)
{
    const bool single = buttons == 0 || buttons == OKBtn;
    if (!single)
        return QStringLiteral("question");
    return icon == Icon::Error ? QStringLiteral("error") : QStringLiteral("message");
}

// ---- Input box: "text <value>"; "answer OK" keeps the value shown, "answer Cancel" cancels.

struct InputKind {
    using Result = std::optional<QString>;
    static constexpr bool kAnswersQuit = false;
    static QString verb() { return QStringLiteral("text"); }
    static QString check(const QString&) { return {}; }

    QString kind = QStringLiteral("input");
    QString caption, text;   // text: the prompt
    QString value;           // shown in the box

    bool scripted(ScriptQueue& queue, Result& result, QString&) const
    {
        if (const auto typed = detail::takeLine(queue, verb())) {
            result = *typed;
            return true;
        }
        if (queue.lines.isEmpty() || detail::scriptVerb(queue.lines.first()) != MessageBoxKind::verb())
            return false;
        const Answer a = parseAnswer(detail::scriptArgument(queue.lines.first()));
        if (a != Answer::OK && a != Answer::Cancel)
            return false;
        queue.lines.removeFirst();
        result = a == Answer::OK ? Result(value) : std::nullopt;
        return true;
    }
    Result fallback() const { return std::nullopt; }
    Result real() const
    {
        QInputDialog dlg(dialogParent());
        dlg.setWindowTitle(caption);
        dlg.setLabelText(text);
        dlg.setTextValue(value);
        ShowingDialog showing;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.textValue();
    }
    static QString answerText(const Result& r) { return valueText(r); }
};

// ---- File and folder dialogs: "file <Windows path>" or "file cancel".


QString hostDirOrEmpty(const QString& winDir)
{
    if (winDir.isEmpty())
        return {};
    try {
        return hostPath(winDir);
    } catch (const std::exception&) {
        return {};
    }
}

// A script line for a dialog that returns a value or cancel: the value, nothing for cancel.
bool scriptedValue(ScriptQueue& queue, const QString& verb, std::optional<QString>& result)
{
    const auto arg = detail::takeLine(queue, verb);
    if (!arg)
        return false;
    result = arg->compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0
                 ? std::nullopt
                 : std::optional<QString>(*arg);
    return true;
}

struct PathKind {
    using Result = std::optional<QString>;   // a Windows path, nothing on Cancel
    static constexpr bool kAnswersQuit = false;
    static QString verb() { return QStringLiteral("file"); }
    static QString check(const QString& argument) { return needsArgument(argument); }

    PathKind(const FileDialogOptions& options, bool folder)
        : kind(folder ? QStringLiteral("folder") : QStringLiteral("file")), caption(options.caption),
          text(options.fileName.isEmpty()     ? options.initialDir
               : options.initialDir.isEmpty() ? options.fileName
                                              : includeTrailingBackslash(options.initialDir) + options.fileName),
          options(options), folder(folder)
    {
    }

    QString kind, caption, text;
    FileDialogOptions options;
    bool folder;

    bool scripted(ScriptQueue& queue, Result& result, QString&) const
    {
        return scriptedValue(queue, verb(), result);
    }
    Result fallback() const { return std::nullopt; }
    Result real() const
    {
        QFileDialog dlg(dialogParent(), options.caption);
        const QString dir = hostDirOrEmpty(options.initialDir);
        if (!dir.isEmpty())
            dlg.setDirectory(dir);
        if (folder) {
            dlg.setFileMode(QFileDialog::Directory);
            dlg.setOption(QFileDialog::ShowDirsOnly);
        } else {
            applyFileFilter(dlg, options.filter);
            dlg.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            dlg.setFileMode(options.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            if (!options.fileName.isEmpty())
                dlg.selectFile(options.fileName);
        }
        ShowingDialog showing;
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return winPath(dlg.selectedFiles().first());
    }
    static QString answerText(const Result& r) { return valueText(r); }
};

// ---- Font dialog: "font Arial,12,bold,italic".

QString fontSpec(const QFont& f)
{
    QString s = f.family() + QLatin1Char(',') + QString::number(qRound(f.pointSizeF()));
    if (f.bold())
        s += QStringLiteral(",bold");
    if (f.italic())
        s += QStringLiteral(",italic");
    return s;
}

// Without a style name the font dialog selects the family's first style, which may be an
// oblique one: name the style that matches the font's bold and italic.
QFont withStyleName(const QFont& font)
{
    if (!font.styleName().isEmpty())
        return font;
    QString best;
    for (const QString& style : QFontDatabase::styles(font.family()))
        if (QFontDatabase::italic(font.family(), style) == font.italic() &&
            QFontDatabase::bold(font.family(), style) == font.bold() &&
            (best.isEmpty() || style.size() < best.size()))
            best = style;
    QFont f = font;
    if (!best.isEmpty())
        f.setStyleName(best);
    return f;
}

struct FontKind {
    using Result = std::optional<QFont>;
    static constexpr bool kAnswersQuit = false;
    static QString verb() { return QStringLiteral("font"); }
    static QString check(const QString& argument)
    {
        return detail::parseFontSpec(argument) ? QString() : QStringLiteral("malformed font");
    }

    FontKind(const QFont& font, const std::function<void(const QFont&)>& onApply)
        : text(fontSpec(font)), font(font), onApply(onApply)
    {
    }

    QString kind = QStringLiteral("font");
    QString caption = QStringLiteral("Font");
    QString text;
    QFont font;
    const std::function<void(const QFont&)>& onApply;

    bool scripted(ScriptQueue& queue, Result& result, QString&) const
    {
        const auto arg = detail::takeLine(queue, verb());
        if (!arg)
            return false;
        const auto spec = detail::parseFontSpec(*arg);
        QFont f = font;
        f.setFamily(spec->family);
        if (spec->size > 0)
            f.setPointSize(spec->size);
        f.setBold(spec->bold);
        f.setItalic(spec->italic);
        result = f;
        return true;
    }
    Result fallback() const { return std::nullopt; }
    Result real() const
    {
        QFontDialog dlg(withStyleName(font), dialogParent());
        if (onApply) {
            if (auto* buttons = dlg.findChild<QDialogButtonBox*>()) {
                QPushButton* apply = buttons->addButton(QDialogButtonBox::Apply);
                QObject::connect(apply, &QPushButton::clicked, &dlg, [&dlg, this] {
                    guarded([&] { onApply(dlg.currentFont()); });
                });
            }
        }
        ShowingDialog showing;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        QFont chosen = dlg.selectedFont();
        // The programs' fonts know bold and italic only; a style name would override later changes.
        chosen.setStyleName(QString());
        return chosen;
    }
    static QString answerText(const Result& r) { return r ? fontSpec(*r) : kCancel; }
};

// ---- Print dialog: "print <host path>.pdf" (printing goes to that file) or "print cancel".

struct PrintKind {
    using Result = std::optional<PrintSettings>;
    static constexpr bool kAnswersQuit = false;
    static QString verb() { return QStringLiteral("print"); }
    static QString check(const QString& argument) { return needsArgument(argument); }

    explicit PrintKind(const PrintSettings& settings) : text(settings.printerName), settings(settings) {}

    QString kind = QStringLiteral("print");
    QString caption = QStringLiteral("Print");
    QString text;
    PrintSettings settings;

    bool scripted(ScriptQueue& queue, Result& result, QString&) const
    {
        std::optional<QString> pdf;
        if (!scriptedValue(queue, verb(), pdf))
            return false;
        result = std::nullopt;
        if (pdf) {
            PrintSettings s = settings;
            s.pdfPath = *pdf;
            s.printerName.clear();
            result = s;
        }
        return true;
    }
    Result fallback() const { return std::nullopt; }
    // Without a printer, printing goes to a PDF file the user names.
    Result real() const
    {
        PrintSettings s = settings;
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            QFileDialog dlg(dialogParent(), QStringLiteral("Print to PDF file"));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setNameFilters({QStringLiteral("PDF files (*.pdf)")});
            dlg.setDefaultSuffix(QStringLiteral("pdf"));
            if (!s.pdfPath.isEmpty())
                dlg.selectFile(s.pdfPath);
            ShowingDialog showing;
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                return std::nullopt;
            s.pdfPath = dlg.selectedFiles().first();
            s.printerName.clear();
            return s;
        }
        QPrinter printer(QPrinter::HighResolution);
        if (!s.printerName.isEmpty())
            printer.setPrinterName(s.printerName);
        printer.setCopyCount(qMax(1, s.copies));
        printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPrintDialog dlg(&printer, dialogParent());
        dlg.setOption(QAbstractPrintDialog::PrintPageRange);
        dlg.setMinMax(1, 9999);
        if (s.fromPage > 0 && s.toPage >= s.fromPage) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(s.fromPage, s.toPage);
        }
        ShowingDialog showing;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        s.printerName = printer.printerName();
        s.copies = printer.copyCount();
        s.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        if (printer.printRange() == QPrinter::PageRange) {
            s.fromPage = printer.fromPage();
            s.toPage = printer.toPage();
        } else {
            s.fromPage = s.toPage = 0;
        }
        s.pdfPath = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
        return s;
    }
    static QString answerText(const Result& r)
    {
        return !r ? kCancel : r->pdfPath.isEmpty() ? r->printerName : r->pdfPath;
    }
};

// ---- Report preview: "preview <host path>.pdf" saves the preview to that file and closes it.
// Only a script answers it; without its line the preview window itself shows (preview.h).

struct PreviewKind {
    static QString verb() { return QStringLiteral("preview"); }
    static QString check(const QString& argument) { return needsArgument(argument); }

    // The file to save to, when the script's next line (after any shell lines, which then run)
    // is for the preview.
    static std::optional<QString> scripted(ScriptQueue& queue)
    {
        qsizetype i = 0;
        while (i < queue.lines.size() && detail::scriptVerb(queue.lines[i]) == QLatin1String("shell"))
            ++i;
        if (i == queue.lines.size() || detail::scriptVerb(queue.lines[i]) != verb())
            return std::nullopt;
        commitPoint();
        runShellLines(queue);
        const auto path = detail::takeLine(queue, verb());
        record(verb(), QString(), QString(), *path);
        return path;
    }
};

// The verb of one kind of dialog, for the list below.
template <class Kind>
detail::DialogVerb verbOf()
{
    return {Kind::verb(), &Kind::check};
}

} // namespace

namespace detail {

const QList<DialogVerb>& dialogVerbs()
{
    static const QList<DialogVerb> verbs{
        verbOf<MessageBoxKind>(), verbOf<InputKind>(), verbOf<PathKind>(),
        verbOf<FontKind>(),       verbOf<PrintKind>(), verbOf<PreviewKind>(),
        // Not a dialog of its own: runs when the next dialog comes, before it takes its answer.
        {QStringLiteral("shell"), &needsArgument},
    };
    return verbs;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------

QString answerName(Answer a)
{
    for (const auto& b : kButtons)
        if (b.answer == a)
            return QLatin1String(b.name);
    return QStringLiteral("None");
}

Answer detail::showBox(const QString& kind, const QString& text, const QString& caption,
                       Buttons buttons, Icon icon)
{
    return box(kind, text, caption, buttons, icon);
}

void showMessage(const QString& text)
{
    box(QStringLiteral("message"), text, App::title(), OKBtn, Icon::None);
}

Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    return box(boxKind(buttons, icon), text, caption, buttons, icon);
}

Answer messageDlg(const QString& text, DlgType type, Buttons buttons)
{
    switch (type) {
    case DlgType::Warning:
        return box(boxKind(buttons, Icon::Warning), text, QStringLiteral("Warning"), buttons,
                   Icon::Warning);
    case DlgType::Error:
        return box(boxKind(buttons, Icon::Error), text, QStringLiteral("Error"), buttons,
                   Icon::Error);
    case DlgType::Information:
        return box(boxKind(buttons, Icon::Information), text, QStringLiteral("Information"),
                   buttons, Icon::Information);
    case DlgType::Confirmation:
        break;
    }
    return box(boxKind(buttons, Icon::Question), text, QStringLiteral("Confirm"), buttons,
               Icon::Question);
}

void showError(const QString& text)
{
    // The error box is the last resort of the handler guard: it must not throw itself.
    try {
        box(QStringLiteral("error"), text, App::title(), OKBtn, Icon::Error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(text), e.what());
    }
}

bool inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    InputKind k;
    k.caption = caption;
    k.text = prompt;
    k.value = value;
    const std::optional<QString> typed = ask(k);
    if (typed)
        value = *typed;
    return typed.has_value();
}

std::optional<QString> fileDialog(const FileDialogOptions& options)
{
    return ask(PathKind(options, false));
}

std::optional<QString> folderDialog(const QString& caption, const QString& initialDir)
{
    FileDialogOptions o;
    o.caption = caption;
    o.initialDir = initialDir;
    return ask(PathKind(o, true));
}

bool fontDialog(QFont& font, const std::function<void(const QFont&)>& onApply)
{
    const std::optional<QFont> chosen = ask(FontKind(font, onApply));
    if (chosen)
        font = *chosen;
    return chosen.has_value();
}

bool printDialog(PrintSettings& settings)
{
    const std::optional<PrintSettings> chosen = ask(PrintKind(settings));
    if (chosen)
        settings = *chosen;
    return chosen.has_value();
}

std::optional<QString> scriptedPreview()
{
    ScriptQueue* queue = detail::activeQueue();
    return queue ? PreviewKind::scripted(*queue) : std::nullopt;
}

// Qt takes a filter's wildcards from its text, "Text (*.a *.b)"; a Windows filter names them
// apart from the text, which must show as it stands. The dialog lists the texts, and each time
// an entry is chosen the file list is filtered by that entry's own wildcards, after Qt has
// applied whatever it read from the text.
void applyFileFilter(QFileDialog& dlg, const QString& filter)
{
    const QList<FileFilterEntry> entries = parseFileFilter(filter);
    if (entries.isEmpty())
        return;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const FileFilterEntry& e : entries)
        texts.append(e.description);
    dlg.setNameFilters(texts);
    auto* model = dlg.findChild<QFileSystemModel*>();
    if (!model)
        return;
    const auto use = [model, entries, texts](const QString& text) {
        const qsizetype i = texts.indexOf(text);
        model->setNameFilters(entries.value(i < 0 ? 0 : i).patterns);
    };
    QObject::connect(&dlg, &QFileDialog::filterSelected, model, use);
    use(texts.first());
}

QList<FileFilterEntry> parseFileFilter(const QString& filter)
{
    QList<FileFilterEntry> entries;
    if (filter.isEmpty())
        return entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        FileFilterEntry e;
        e.description = parts[i];
        const QString mask = i + 1 < parts.size() ? parts[i + 1] : QString();
        for (QString p : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!p.isEmpty() && !e.patterns.contains(p))
                e.patterns.append(p);
        }
        if (e.patterns.isEmpty())
            e.patterns = QStringList{QStringLiteral("*")};
        entries.append(e);
    }
    return entries;
}

} // namespace plat
