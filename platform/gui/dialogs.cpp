#include <plat/gui/dialogs.h>

#include <plat/gui/app.h>
#include <plat/core/commitpoint.h>
#include <plat/core/config.h>
#include <plat/gui/driver.h>
#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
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

Answer realMessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon)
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
    return defaultAnswer(buttons);
}

// The one path of every message box: quit request, script, headless default or a real box.
Answer box(const QString& kind, const QString& text, const QString& caption, Buttons buttons,
           Icon icon)
{
    commitPoint();
    const Answer fallback = defaultAnswer(buttons);
    if (App::quitRequested()) {
        record(kind, caption, text, answerName(fallback) + QStringLiteral(" (quit)"));
        return fallback;
    }
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        // A box with one OK button can only be answered OK; any other answer waits for the box
        // it was written for.
        const bool okOnly = buttons == 0 || buttons == OKBtn;
        const bool fits = !queue->lines.isEmpty() &&
                          detail::scriptVerb(queue->lines.first()) == QLatin1String("answer") &&
                          (!okOnly || parseAnswer(detail::scriptArgument(queue->lines.first())) ==
                                          Answer::OK);
        const auto arg = fits ? detail::takeLine(*queue, QStringLiteral("answer")) : std::nullopt;
        if (!arg) {
            record(kind, caption, text, answerName(fallback) + kDefault);
            return fallback;
        }
        const Answer a = parseAnswer(*arg);
        if (!(buttons & buttonOf(a)) && !(buttons == 0 && a == Answer::OK)) {
            detail::scriptError(kind, caption, text,
                                QStringLiteral("answer %1: not a button of this box").arg(*arg));
            return fallback;
        }
        record(kind, caption, text, answerName(a));
        return a;
    }
    case Source::Default:
        warnUnscripted(kind, text);
        record(kind, caption, text, answerName(fallback) + kDefault);
        return fallback;
    case Source::Real:
        break;
    }
    const Answer a = realMessageBox(text, caption, buttons, icon);
    record(kind, caption, text, answerName(a));
    return a;
}

QString boxKind(Buttons buttons, Icon icon)
{
    const bool single = buttons == 0 || buttons == OKBtn;
    if (!single)
        return QStringLiteral("question");
    return icon == Icon::Error ? QStringLiteral("error") : QStringLiteral("message");
}

// A script line for a dialog that returns a value or cancel: the value, nothing for cancel.
// `taken` is false when the script is exhausted or headless (the default is Cancel).
struct ValueAnswer {
    bool taken = false;
    std::optional<QString> value;
};

ValueAnswer scriptedValue(ScriptQueue* queue, const QString& verb)
{
    ValueAnswer r;
    const auto arg = detail::takeLine(*queue, verb);
    if (!arg)
        return r;
    r.taken = true;
    if (arg->compare(QLatin1String("cancel"), Qt::CaseInsensitive) != 0)
        r.value = *arg;
    return r;
}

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

std::optional<QString> realFileDialog(const FileDialogOptions& o, bool folder)
{
    QFileDialog dlg(dialogParent(), o.caption);
    const QString dir = hostDirOrEmpty(o.initialDir);
    if (!dir.isEmpty())
        dlg.setDirectory(dir);
    if (folder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else {
        if (!o.filter.isEmpty())
            dlg.setNameFilters(o.filter.split(QStringLiteral(";;")));
        dlg.setAcceptMode(o.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(o.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!o.fileName.isEmpty())
            dlg.selectFile(o.fileName);
    }
    ShowingDialog showing;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return winPath(dlg.selectedFiles().first());
}

std::optional<QString> pathDialog(const QString& kind, const FileDialogOptions& o, bool folder)
{
    commitPoint();
    const QString text = o.fileName.isEmpty() ? o.initialDir
                         : o.initialDir.isEmpty() ? o.fileName
                                                  : includeTrailingBackslash(o.initialDir) + o.fileName;
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        const ValueAnswer a = scriptedValue(queue, QStringLiteral("file"));
        record(kind, o.caption, text, a.value.value_or(kCancel) + (a.taken ? QString() : kDefault));
        return a.value;
    }
    case Source::Default:
        warnUnscripted(kind, o.caption);
        record(kind, o.caption, text, kCancel + kDefault);
        return std::nullopt;
    case Source::Real:
        break;
    }
    const auto chosen = realFileDialog(o, folder);
    record(kind, o.caption, text, chosen.value_or(kCancel));
    return chosen;
}

// Without a printer, printing goes to a PDF file the user names.
bool realPrintDialog(PrintSettings& settings)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        QFileDialog dlg(dialogParent(), QStringLiteral("Print to PDF file"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters({QStringLiteral("PDF files (*.pdf)")});
        dlg.setDefaultSuffix(QStringLiteral("pdf"));
        if (!settings.pdfPath.isEmpty())
            dlg.selectFile(settings.pdfPath);
        ShowingDialog showing;
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        settings.pdfPath = dlg.selectedFiles().first();
        settings.printerName.clear();
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!settings.printerName.isEmpty())
        printer.setPrinterName(settings.printerName);
    printer.setCopyCount(qMax(1, settings.copies));
    printer.setPageOrientation(settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dlg(&printer, dialogParent());
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    dlg.setMinMax(1, 9999);
    if (settings.fromPage > 0 && settings.toPage >= settings.fromPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(settings.fromPage, settings.toPage);
    }
    ShowingDialog showing;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    settings.printerName = printer.printerName();
    settings.copies = printer.copyCount();
    settings.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    if (printer.printRange() == QPrinter::PageRange) {
        settings.fromPage = printer.fromPage();
        settings.toPage = printer.toPage();
    } else {
        settings.fromPage = settings.toPage = 0;
    }
    settings.pdfPath = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                     : QString();
    return true;
}

} // namespace

QString answerName(Answer a)
{
    for (const auto& b : kButtons)
        if (b.answer == a)
            return QLatin1String(b.name);
    return QStringLiteral("None");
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
    commitPoint();
    const QString kind = QStringLiteral("input");
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        if (const auto text = detail::takeLine(*queue, QStringLiteral("text"))) {
            value = *text;
            record(kind, caption, prompt, value);
            return true;
        }
        // "answer OK" keeps the value shown, "answer Cancel" cancels.
        if (!queue->lines.isEmpty() && detail::scriptVerb(queue->lines.first()) == "answer") {
            const QString a = detail::scriptArgument(queue->lines.first());
            if (parseAnswer(a) == Answer::OK || parseAnswer(a) == Answer::Cancel) {
                queue->lines.removeFirst();
                const bool ok = parseAnswer(a) == Answer::OK;
                record(kind, caption, prompt, ok ? value : kCancel);
                return ok;
            }
        }
        record(kind, caption, prompt, kCancel + kDefault);
        return false;
    }
    case Source::Default:
        warnUnscripted(kind, prompt);
        record(kind, caption, prompt, kCancel + kDefault);
        return false;
    case Source::Real:
        break;
    }
    QInputDialog dlg(dialogParent());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    ShowingDialog showing;
    if (dlg.exec() != QDialog::Accepted) {
        record(kind, caption, prompt, kCancel);
        return false;
    }
    value = dlg.textValue();
    record(kind, caption, prompt, value);
    return true;
}

std::optional<QString> fileDialog(const FileDialogOptions& options)
{
    return pathDialog(QStringLiteral("file"), options, false);
}

std::optional<QString> folderDialog(const QString& caption, const QString& initialDir)
{
    FileDialogOptions o;
    o.caption = caption;
    o.initialDir = initialDir;
    return pathDialog(QStringLiteral("folder"), o, true);
}

bool fontDialog(QFont& font, const std::function<void(const QFont&)>& onApply)
{
    commitPoint();
    const QString kind = QStringLiteral("font");
    const QString caption = QStringLiteral("Font");
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        const auto arg = detail::takeLine(*queue, QStringLiteral("font"));
        if (!arg) {
            record(kind, caption, fontSpec(font), kCancel + kDefault);
            return false;
        }
        const auto spec = detail::parseFontSpec(*arg);
        const QString before = fontSpec(font);
        font.setFamily(spec->family);
        if (spec->size > 0)
            font.setPointSize(spec->size);
        font.setBold(spec->bold);
        font.setItalic(spec->italic);
        record(kind, caption, before, fontSpec(font));
        return true;
    }
    case Source::Default:
        warnUnscripted(kind, fontSpec(font));
        record(kind, caption, fontSpec(font), kCancel + kDefault);
        return false;
    case Source::Real:
        break;
    }
    QFontDialog dlg(withStyleName(font), dialogParent());
    if (onApply) {
        if (auto* buttons = dlg.findChild<QDialogButtonBox*>()) {
            QPushButton* apply = buttons->addButton(QDialogButtonBox::Apply);
            QObject::connect(apply, &QPushButton::clicked, &dlg, [&dlg, &onApply] {
                guarded([&] { onApply(dlg.currentFont()); });
            });
        }
    }
    const QString before = fontSpec(font);
    ShowingDialog showing;
    if (dlg.exec() != QDialog::Accepted) {
        record(kind, caption, before, kCancel);
        return false;
    }
    font = dlg.selectedFont();
    // The programs' fonts know bold and italic only; a style name would override later changes.
    font.setStyleName(QString());
    record(kind, caption, before, fontSpec(font));
    return true;
}

bool printDialog(PrintSettings& settings)
{
    commitPoint();
    const QString kind = QStringLiteral("print");
    const QString caption = QStringLiteral("Print");
    ScriptQueue* queue = nullptr;
    switch (sourceOf(queue)) {
    case Source::Script: {
        const ValueAnswer a = scriptedValue(queue, QStringLiteral("print"));
        record(kind, caption, settings.printerName,
               a.value.value_or(kCancel) + (a.taken ? QString() : kDefault));
        if (!a.value)
            return false;
        settings.pdfPath = *a.value;
        settings.printerName.clear();
        return true;
    }
    case Source::Default:
        warnUnscripted(kind, caption);
        record(kind, caption, settings.printerName, kCancel + kDefault);
        return false;
    case Source::Real:
        break;
    }
    const bool ok = realPrintDialog(settings);
    record(kind, caption, QString(),
           !ok ? kCancel : settings.pdfPath.isEmpty() ? settings.printerName : settings.pdfPath);
    return ok;
}

std::optional<QString> scriptedPreview()
{
    ScriptQueue* queue = detail::activeQueue();
    if (!queue)
        return std::nullopt;
    const auto path = detail::takeLine(*queue, QStringLiteral("preview"));
    if (path) {
        commitPoint();
        record(QStringLiteral("preview"), QString(), QString(), *path);
    }
    return path;
}

void showHelp(const QString& helpFile, int context)
{
    const QString viewer = config().helpViewer.trimmed();
    if (viewer.isEmpty()) {
        box(QStringLiteral("help"),
            QStringLiteral("No help viewer is set up.\nHelp file: %1\nContext: %2")
                .arg(helpFile)
                .arg(context),
            App::title(), OKBtn, Icon::Information);
        return;
    }
    QStringList args = QProcess::splitCommand(viewer);
    const QString program = args.takeFirst();
    QString file = helpFile;
    try {
        file = hostPath(helpFile);
    } catch (const std::exception&) {
        // The viewer gets the name as given and reports it missing itself.
    }
    args << file << QString::number(context);
    const bool started = QProcess::startDetached(program, args);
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
    detail::pushQueue(queue_.get());
}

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

void ScriptedDialogs::clear() { queue_->shown.clear(); }

int ScriptedDialogs::pending() const { return int(queue_->lines.size()); }

} // namespace plat
