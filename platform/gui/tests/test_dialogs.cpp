// The dialog service answered in-process by ScriptedDialogs, the transcript file, the quit
// request, the handler guard and the start-up run of the application object.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/core/errors.h>
#include <plat/db/table.h>
#include <plat/paint/picture.h>
#include <plat/testkit/testapp.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Creates the application once before any test runs; its title, "Dialog Test", is the caption that
// plain messages and errors carry in the expected lines below.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { plat::test::ensureApp(QStringLiteral("Dialog Test")); }
};

// Registering during static initialization adds the environment before the tests run; Google Test
// owns the object, and the pointer is kept only so the call has somewhere to run.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Joins kind, caption, text and answer with '|', so one shown dialog compares as one string; an
// empty field leaves two bars side by side, as in "file|Save||Cancel".
std::string line(const ScriptedDialogs::Shown& s)
{
    return (s.kind + '|' + s.caption + '|' + s.text + '|' + s.answer).toStdString();
}

std::vector<std::string> lines(const ScriptedDialogs& sd)
{
    std::vector<std::string> out;
    for (const auto& s : sd.shown())
        out.push_back(line(s));
    return out;
}

// Leaves no quit request behind for the next test.
struct QuitReset {
    // A destructor runs even when a failed ASSERT leaves the test early, so the reset cannot be
    // skipped.
    ~QuitReset() { App::resetQuitRequest(); }
};

} // namespace

TEST(Dialogs, MessageKindsCaptionsAndScriptedAnswers)
{
    // The four answers go to the four boxes that ask a question; showMessage takes none, so
    // "answer Yes" still reaches the confirmation after it.
    ScriptedDialogs sd({"answer Yes", "answer Retry", "answer Cancel", "answer OK"});
    showMessage("Plain");
    EXPECT_EQ(messageDlg("Delete it?", DlgType::Confirmation, YesBtn | NoBtn), Answer::Yes);
    EXPECT_EQ(messageBox("Disk full", "Copy", AbortBtn | RetryBtn | IgnoreBtn, Icon::Warning),
              Answer::Retry);
    EXPECT_EQ(messageDlg("Really?", DlgType::Warning, OKBtn | CancelBtn), Answer::Cancel);
    EXPECT_EQ(messageDlg("Bad value", DlgType::Error, OKBtn), Answer::OK);
    messageDlg("Done", DlgType::Information, OKBtn);
    showError("Something failed");
    // The call decides the caption: a confirmation is captioned "Confirm", a warning "Warning", an
    // error "Error" and an information box "Information", while messageBox uses its own caption
    // and showMessage and showError use the application title.
    const std::vector<std::string> expected{
        "message|Dialog Test|Plain|OK (default)",
        "question|Confirm|Delete it?|Yes",
        "question|Copy|Disk full|Retry",
        "question|Warning|Really?|Cancel",
        "error|Error|Bad value|OK",
        "message|Information|Done|OK (default)",
        "error|Dialog Test|Something failed|OK (default)",
    };
    EXPECT_EQ(lines(sd), expected);
    // Nothing pending shows that each answer line went to exactly one box.
    EXPECT_EQ(sd.pending(), 0);
}

TEST(Dialogs, ExhaustedScriptGivesDefaults)
{
    ScriptedDialogs sd;
    struct Case {
        Buttons buttons;
        Answer expected;
    };
    // With no line left, each box gets a fixed answer; the cases show No whenever there is a No
    // button, else Cancel, else Abort, and OK for a lone OK button.
    const Case cases[] = {
        {OKBtn, Answer::OK},
        {YesBtn | NoBtn, Answer::No},
        {YesBtn | NoBtn | CancelBtn, Answer::No},
        {OKBtn | CancelBtn, Answer::Cancel},
        {RetryBtn | CancelBtn, Answer::Cancel},
        {AbortBtn | RetryBtn | IgnoreBtn, Answer::Abort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageBox("q", "c", c.buttons), c.expected) << c.buttons;

    // Value dialogs decline by default: inputQuery returns false and leaves the value as it was,
    // and the file, font, print and preview dialogs report no choice.
    QString value = "keep";
    EXPECT_FALSE(inputQuery("Name", "Enter a name", value));
    EXPECT_EQ(value, "keep");
    EXPECT_FALSE(fileDialog({"Open", "C:\\Data", "", "", false}).has_value());
    QFont font("DejaVu Sans", 10);
    EXPECT_FALSE(fontDialog(font));
    PrintSettings ps;
    EXPECT_FALSE(printDialog(ps));
    EXPECT_FALSE(scriptedPreview().has_value());
    // Every answer given without a script line is recorded with the " (default)" suffix, which
    // tells it apart from a scripted one.
    for (const auto& s : sd.shown())
        EXPECT_TRUE(s.answer.endsWith(" (default)")) << line(s);
}

TEST(Dialogs, ValueDialogsTakeTheirLines)
{
    // Each line starts with the kind of answer it holds: "text" fills an input box, "file" answers
    // a file or folder dialog ("cancel" declines), "font" gives family, size and styles separated
    // by commas, and "print" gives a PDF path.
    ScriptedDialogs sd({"text Smith & Sons", "answer OK", "answer Cancel", "file C:\\Pics\\a.jpg",
                        "file cancel", "file D:\\Out", "font DejaVu Serif,14,bold,italic",
                        "print /tmp/out.pdf", "print cancel", "preview /tmp/prev.pdf"});
    QString value = "old";
    EXPECT_TRUE(inputQuery("Name", "Enter a name", value));
    EXPECT_EQ(value, "Smith & Sons");
    EXPECT_TRUE(inputQuery("Name", "Again", value));    // "answer OK" keeps the value
    EXPECT_EQ(value, "Smith & Sons");
    EXPECT_FALSE(inputQuery("Name", "Once more", value));

    // The recorded text is the start folder joined to the suggested file name with a backslash:
    // "C:\Pics" and "x.jpg" give "C:\Pics\x.jpg".
    EXPECT_EQ(fileDialog({"Open picture", "C:\\Pics", "x.jpg", "Pictures (*.jpg)", false}),
              std::optional<QString>("C:\\Pics\\a.jpg"));
    EXPECT_FALSE(fileDialog({"Save", "", "", "", true}).has_value());
    // A "file" line also answers folderDialog, whose record has the kind "folder".
    EXPECT_EQ(folderDialog("Pick a folder", "C:\\"), std::optional<QString>("D:\\Out"));

    QFont font("DejaVu Sans", 10);
    EXPECT_TRUE(fontDialog(font));
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());

    PrintSettings ps;
    // The copy count is set before the dialog, to show that a "print" line sets only the PDF path
    // and leaves the count as it was.
    ps.copies = 2;
    EXPECT_TRUE(printDialog(ps));
    EXPECT_EQ(ps.pdfPath, "/tmp/out.pdf");
    EXPECT_EQ(ps.copies, 2);
    EXPECT_FALSE(printDialog(ps));
    EXPECT_EQ(scriptedPreview(), std::optional<QString>("/tmp/prev.pdf"));

    // The font record's text is the font the dialog opened with and its answer the font chosen;
    // print and preview records carry no text.
    const std::vector<std::string> expected{
        "input|Name|Enter a name|Smith & Sons",
        "input|Name|Again|Smith & Sons",
        "input|Name|Once more|Cancel",
        "file|Open picture|C:\\Pics\\x.jpg|C:\\Pics\\a.jpg",
        "file|Save||Cancel",
        "folder|Pick a folder|C:\\|D:\\Out",
        "font|Font|DejaVu Sans,10|DejaVu Serif,14,bold,italic",
        "print|Print||/tmp/out.pdf",
        "print|Print||Cancel",
        "preview|||/tmp/prev.pdf",
    };
    EXPECT_EQ(lines(sd), expected);
}

// A line for another kind of dialog stays queued; an answer that is not a button is a script error.
TEST(Dialogs, LinesThatDoNotFitTheDialog)
{
    ScriptedDialogs sd({"text abc", "answer Yes"});
    // The front line is for an input box, so this message box gets its default and the line stays
    // queued for inputQuery below.
    EXPECT_EQ(messageBox("m", "c"), Answer::OK);
    QString v;
    EXPECT_TRUE(inputQuery("c", "p", v));
    EXPECT_EQ(v, "abc");
    // "answer Yes" is taken, but Yes is not a button of an OK and Cancel box, so the box falls
    // back on its default, Cancel, and records the mismatch as its answer.
    EXPECT_EQ(messageDlg("Continue?", DlgType::Confirmation, OKBtn | CancelBtn), Answer::Cancel);
    const std::vector<std::string> expected{
        "message|c|m|OK (default)",
        "input|c|p|abc",
        "question|Confirm|Continue?|answer Yes: not a button of this box",
    };
    EXPECT_EQ(lines(sd), expected);

    // push checks each line as it is queued: an unknown first word, an unknown button name and a
    // font without a family each throw, while a comment line is accepted and never queued.
    EXPECT_THROW(sd.push("shout loudly"), Error);
    EXPECT_THROW(sd.push("answer Maybe"), Error);
    EXPECT_THROW(sd.push("font ,12"), Error);
    EXPECT_NO_THROW(sd.push("# a comment"));
    EXPECT_EQ(sd.pending(), 0);
}

TEST(Dialogs, NewestScriptedObjectAnswers)
{
    ScriptedDialogs outer({"answer Yes"});
    {
        // While inner exists it answers every dialog, and outer's line stays untouched.
        ScriptedDialogs inner({"answer No"});
        EXPECT_EQ(messageDlg("inner?", DlgType::Confirmation, YesBtn | NoBtn), Answer::No);
        // texts() lists the texts of the dialogs this object answered, so each object saw only its
        // own box.
        EXPECT_EQ(inner.texts(), QStringList{"inner?"});
    }
    EXPECT_EQ(messageDlg("outer?", DlgType::Confirmation, YesBtn | NoBtn), Answer::Yes);
    EXPECT_EQ(outer.texts(), QStringList{"outer?"});
    outer.clear();
    EXPECT_TRUE(outer.shown().isEmpty());
}

TEST(Dialogs, TranscriptFileFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("transcript.txt");
    // The variable names the transcript file; each dialog shown while it is set adds one
    // tab-separated line of kind, caption, text and answer.
    qputenv("LUMETRA_TRANSCRIPT", QFile::encodeName(path));
    {
        ScriptedDialogs sd({"answer No", "text x"});
        // Both "\r\n" and "\n" become the two characters backslash and n, and a tab becomes
        // backslash and t, so each record stays on one line with four fields, while path
        // backslashes are written unchanged.
        showMessage("First line\r\nSecond line\nThird\twith tab");
        messageDlg("Overwrite C:\\Data\\a.db?", DlgType::Confirmation, YesBtn | NoBtn);
        // The next line is for an input box, so this question gets its default.
        messageDlg("Again?", DlgType::Confirmation, YesBtn | NoBtn);
        QString v;
        inputQuery("Ask", "Value:", v);
        // transcript() adds a record of the caller's own in the same four-field form.
        transcript("invoke", "Main", "btnGo", "OK");
    }
    qunsetenv("LUMETRA_TRANSCRIPT");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "message\tDialog Test\tFirst line\\nSecond line\\nThird\\twith tab\tOK (default)\n"
              "question\tConfirm\tOverwrite C:\\Data\\a.db?\tNo\n"
              "question\tConfirm\tAgain?\tNo (default)\n"
              "input\tAsk\tValue:\tx\n"
              "invoke\tMain\tbtnGo\tOK\n");
}

TEST(Dialogs, QuitRequestAnswersAtOnce)
{
    QuitReset reset;
    ScriptedDialogs sd({"answer Yes"});
    App::requestQuit();
    EXPECT_TRUE(App::quitRequested());
    // After a quit request each box answers at once with its declining choice, marked "(quit)",
    // and takes no script line.
    EXPECT_EQ(messageDlg("Keep going?", DlgType::Confirmation, YesBtn | NoBtn), Answer::No);
    EXPECT_EQ(messageBox("Bye", "c", OKBtn), Answer::OK);
    EXPECT_EQ(sd.pending(), 1);   // the scripted answer is left for a box that really shows
    const std::vector<std::string> expected{
        "question|Confirm|Keep going?|No (quit)",
        "message|c|Bye|OK (quit)",
    };
    EXPECT_EQ(lines(sd), expected);
}

// "shell" belongs to the next dialog: it runs when that dialog comes, before the dialog takes
// the line after it; a quit-answered box takes nothing, so the command waits for a real dialog.
TEST(Dialogs, ShellLinesRunWhenTheNextDialogComes)
{
    QuitReset reset;
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QDir().mkpath(disk + "1");
    // The command renames the first folder and creates a second one, so the disk shows whether the
    // command has run.
    const QString swap = "shell mv '" + disk + "1' '" + disk + "1.done' && mkdir '" + disk + "2'";
    // Each shell line sits before the line of the dialog it belongs to; the last is followed by a
    // text line that no message box will take.
    ScriptedDialogs sd({swap, "answer Retry", "shell exit 3", "file C:\\Out\\b.zip",
                        "shell touch '" + dir.filePath("seen") + "'", "text not for a box"});
    App::requestQuit();
    // A box answered because of the quit request takes nothing, so the first command must not have
    // run yet.
    EXPECT_EQ(messageBox("Bye", "c", OKBtn), Answer::OK);
    App::resetQuitRequest();
    EXPECT_TRUE(QFileInfo::exists(disk + "1"));   // nothing ran yet

    // The swap runs when this box comes, and then the box takes "answer Retry".
    EXPECT_EQ(messageBox("Insert disk 2", "Backup", RetryBtn | CancelBtn), Answer::Retry);
    EXPECT_FALSE(QFileInfo::exists(disk + "1"));
    EXPECT_TRUE(QFileInfo::exists(disk + "2"));
    // A failing command is a script error, and its dialog still takes its line.
    EXPECT_EQ(fileDialog({"Save", "C:\\Out", "", "", true}), std::optional<QString>("C:\\Out\\b.zip"));
    // The command runs even when the line after it is for another kind of dialog.
    EXPECT_EQ(messageBox("Done", "c", OKBtn), Answer::OK);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("seen")));
    // The text line stays queued, since no input box follows.
    EXPECT_EQ(sd.pending(), 1);

    // A command is recorded as "shell" with no caption, the command without its "shell " prefix
    // (hence mid(6)), and its exit status as the answer.
    const std::vector<std::string> expected{
        "message|c|Bye|OK (quit)",
        ("shell||" + swap.mid(6) + "|exit 0").toStdString(),
        "question|Backup|Insert disk 2|Retry",
        "shell||exit 3|exit 3",
        "file|Save|C:\\Out|C:\\Out\\b.zip",
        ("shell||touch '" + dir.filePath("seen") + "'|exit 0").toStdString(),
        "message|c|Done|OK (default)",
    };
    EXPECT_EQ(lines(sd), expected);
    EXPECT_THROW(sd.push("shell"), Error);
}

TEST(Guard, ErrorsShowTheStandardBoxAndAbortIsSilent)
{
    ScriptedDialogs sd;
    bool after = false;
    // guarded catches what the handler throws: an Error or a standard exception shows its text in
    // an error box with the application title, Abort shows nothing, and any other thrown value
    // shows "Unknown error".
    guarded([] { throw Error("Table is read-only"); });
    guarded([] { throw std::runtime_error("std failure"); });
    guarded([] { throw Abort(); });
    guarded([] { throw 42; });
    // The inner guarded call shows its own box and returns normally, so the outer handler goes on.
    guarded([&] {
        guarded([] { throw Error("inner"); });
        after = true;   // an inner handler's failure does not end the outer one
    });
    EXPECT_TRUE(after);
    const std::vector<std::string> expected{
        "error|Dialog Test|Table is read-only|OK (default)",
        "error|Dialog Test|std failure|OK (default)",
        "error|Dialog Test|Unknown error|OK (default)",
        "error|Dialog Test|inner|OK (default)",
    };
    EXPECT_EQ(lines(sd), expected);
}

namespace {
// Rows in every table of a table file, read through a connection of its own: only committed
// rows are visible there.
int committedRows(const QString& file)
{
    int total = 0;
    {
        // A connection named "probe", separate from the table's own, sees only committed rows.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
        db.setDatabaseName(file);
        // -1 tells a file that cannot be opened apart from an empty one.
        if (!db.open())
            return -1;
        QSqlQuery q(db);
        QStringList tables;
        q.exec("SELECT name FROM sqlite_master WHERE type='table'");
        while (q.next())
            tables << q.value(0).toString();
        for (const QString& t : tables) {
            QSqlQuery c(db);
            c.exec("SELECT COUNT(*) FROM \"" + t + "\"");
            if (c.next())
                total += c.value(0).toInt();
        }
    }
    // The inner block has already destroyed the connection handle and the queries, since Qt warns
    // when a connection is removed while still in use.
    QSqlDatabase::removeDatabase("probe");
    return total;
}
} // namespace

// Posted rows are committed before a dialog shows and when the handler returns.
TEST(Guard, CommitsPostedRows)
{
    test::TestEnv env;
    db::engine::reload();
    // The alias points the "Data" database at C:\Data, which the test environment keeps under its
    // drive C folder, as the file path below shows.
    db::engine::addStandardAlias("Data", "C:\\Data", "PARADOX");
    QDir().mkpath(env.drive('C') + "/Data");
    db::Table t;
    t.setDatabaseName("Data");
    t.setTableName("People.db");
    t.fieldDefs() = {{"Name", db::FieldType::String, 20, true}};
    t.indexDefs() = {{"", {"Name"}, true, true, false}};
    t.createTable();
    t.open();
    const QString file = env.drive('C') + "/Data/People.db";
    const int before = committedRows(file);

    ScriptedDialogs sd;
    int insideBeforeBox = -1, insideAfterBox = -1;
    guarded([&] {
        t.append();
        t.setValue("Name", "Ann");
        t.post();
        // Ann is posted but no box has shown yet, so the committed count still equals the
        // baseline.
        insideBeforeBox = committedRows(file);
        // Showing a dialog commits the posted row, so the count after it is one higher.
        showMessage("Posted");
        insideAfterBox = committedRows(file);
        t.append();
        t.setValue("Name", "Bob");
        t.post();
    });
    EXPECT_EQ(insideBeforeBox, before);
    EXPECT_EQ(insideAfterBox, before + 1);
    // Bob is committed when the handler returns, giving two rows more than the baseline.
    EXPECT_EQ(committedRows(file), before + 2);
    t.close();
    db::engine::reload();
}

TEST(App, WaitCursorIsOneSettingNotAStack)
{
    // Two requests to turn the cursor on are undone by one request to turn it off: the setting is
    // a flag, not a count of nested requests.
    setWaitCursor(true);
    setWaitCursor(true);
    EXPECT_TRUE(waitCursor());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setWaitCursor(false);
    EXPECT_FALSE(waitCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor w;
        EXPECT_TRUE(waitCursor());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(App, StartupFailureShowsApplicationErrorAndSkipsTheLoop)
{
    struct Case {
        std::function<void()> startup;
        QString text;
    };
    // Abort, which guarded keeps silent, shows "Operation aborted" when it ends the start-up.
    const Case cases[] = {
        {[] { throw Error("Table not found: Picture.db"); }, "Table not found: Picture.db"},
        {[] { throw Abort(); }, "Operation aborted"},
        {[] { throw std::logic_error("broken"); }, "broken"},
    };
    for (const Case& c : cases) {
        ScriptedDialogs sd;
        QWidget form;
        // run returns 1 when the start-up throws, and the form is never shown.
        EXPECT_EQ(plat::test::ensureApp(QString()).run(&form, c.startup), 1) << c.text.toStdString();
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(sd.shown().size(), 1);
        // The box is captioned "Application Error", not with the application title.
        EXPECT_EQ(line(sd.shown()[0]),
                  ("error|Application Error|" + c.text + "|OK (default)").toStdString());
    }
}

TEST(App, QuitRequestedInStartupEndsWithoutTheLoop)
{
    QuitReset reset;
    QWidget form;
    // A quit request made during the start-up makes run return 0 without showing the form.
    EXPECT_EQ(plat::test::ensureApp(QString()).run(&form, [] { App::requestQuit(); }), 0);
    EXPECT_FALSE(form.isVisible());
}

// The loop ends when the handler that asked for the end returns, not inside it; closing the main
// form is such a request.
TEST(App, QuitTakesEffectWhenTheHandlerReturns)
{
    for (bool byClose : {false, true}) {
        QuitReset reset;
        ScriptedDialogs sd;
        QWidget form;
        form.setWindowTitle("Main");
        QStringList steps;
        // The zero-delay timer fires once the loop has started, so the handler runs inside it.
        QTimer::singleShot(0, &form, [&] {
            guarded([&] {
                if (byClose)
                    form.close();
                else
                    App::requestQuit();
                // Processing events here must not end the loop; recording "after request" proves
                // that the handler goes on.
                processEvents();
                steps << "after request";
                // This box is answered "No (quit)" within the same handler.
                messageDlg("Save?", DlgType::Confirmation, YesBtn | NoBtn);
            });
        });
        // A fallback so a fault shows as a failure rather than a hang.
        QTimer::singleShot(5000, &form, [&] { steps << "timeout"; QCoreApplication::exit(3); });
        // The fallback timer would have made run return 3 and added "timeout".
        EXPECT_EQ(plat::test::ensureApp(QString()).run(&form), 0);
        EXPECT_EQ(steps, QStringList{"after request"});
        ASSERT_EQ(sd.shown().size(), 1);
        EXPECT_EQ(sd.shown()[0].answer, "No (quit)");
    }
}

TEST(Help, MessageWithoutViewerAndViewerWithFileAndContext)
{
    test::TestEnv env;
    {
        // Without a configured viewer, showHelp records a "help" box whose text names the file and
        // the context number.
        ScriptedDialogs sd;
        showHelp("C:\\Prog\\Dir.hlp", 120);
        ASSERT_EQ(sd.shown().size(), 1);
        EXPECT_EQ(sd.shown()[0].kind, "help");
        EXPECT_TRUE(sd.shown()[0].text.contains("C:\\Prog\\Dir.hlp"));
        EXPECT_TRUE(sd.shown()[0].text.contains("120"));
    }
    const QString out = env.root() + "/viewer-args.txt";
    // The script writes its arguments to a temporary file and then renames it, so the polling
    // below never reads a half-written file.
    env.writeFile(env.root() + "/viewer.sh",
                  ("#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + ".tmp'\nmv '" + out + ".tmp' '" +
                   out + "'\n")
                      .toUtf8());
    env.setConfig("Help", "Viewer", "/bin/sh \"" + env.root() + "/viewer.sh\"");
    ScriptedDialogs sd;
    showHelp("C:\\Prog\\Dir.hlp", 7);
    QElapsedTimer t;
    t.start();
    // Polls for the viewer's output for up to five seconds before reading it.
    while (!QFile::exists(out) && t.elapsed() < 5000)
        QThread::msleep(20);
    // The Windows path reaches the viewer mapped under the environment's drive C folder with
    // slashes, and the context number is its second argument.
    EXPECT_EQ(env.readFile(out), (env.drive('C') + "/Prog/Dir.hlp|7|").toUtf8());
    ASSERT_EQ(sd.shown().size(), 1);
    EXPECT_EQ(sd.shown()[0].kind, "help");
}

// A Windows-form filter: the texts show as they stand, and each entry filters by its own masks,
// whatever Qt would read from the text's parentheses.
TEST(FileFilter, EntriesAndTheirMasks)
{
    struct Case {
        const char* filter;
        std::vector<std::pair<QString, QStringList>> entries;
    };
    // A description with no mask and "*.*" both filter by "*"; masks split at semicolons, with
    // spaces and empty pieces dropped; an empty filter gives no entries.
    const Case cases[] = {
        {"Zip Files (*.zip)|*.zip|All Files (All Files)", {{"Zip Files (*.zip)", {"*.zip"}}, {"All Files (All Files)", {"*"}}}},
        {"Data Files (*.dat)|*.dat|All Files (*.*)|*.*", {{"Data Files (*.dat)", {"*.dat"}}, {"All Files (*.*)", {"*"}}}},
        {"All (*.jpg;*.jpeg)|*.jpg; *.jpeg;|Empty|", {{"All (*.jpg;*.jpeg)", {"*.jpg", "*.jpeg"}}, {"Empty", {"*"}}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const QList<FileFilterEntry> got = parseFileFilter(QString::fromUtf8(c.filter));
        ASSERT_EQ(size_t(got.size()), c.entries.size()) << c.filter;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(got[qsizetype(i)].description, c.entries[i].first) << c.filter;
            EXPECT_EQ(got[qsizetype(i)].patterns, c.entries[i].second) << c.filter;
        }
    }
}

TEST(FileFilter, RealDialogShowsTheTextsAndFiltersByTheChosenEntry)
{
    QFileDialog dlg;
    // applyFileFilter gives the dialog the descriptions as its name filters, and the file model
    // gets the masks of the selected entry.
    applyFileFilter(dlg, plat::pictureFileFilter());
    ASSERT_FALSE(dlg.nameFilters().isEmpty());
    EXPECT_EQ(dlg.nameFilters().first(), "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)");
    auto* model = dlg.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->nameFilters(), QStringList({"*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"}));

    QFileDialog save;
    applyFileFilter(save, "Zip Files (*.zip)|*.zip|All Files (All Files)");
    EXPECT_EQ(save.nameFilters(), QStringList({"Zip Files (*.zip)", "All Files (All Files)"}));
    model = save.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Only "*.zip" applies at first, whatever Qt would read from the parentheses of the second
    // entry.
    EXPECT_EQ(model->nameFilters(), QStringList{"*.zip"});
    // The user picks the second entry from the list of file types.
    auto* types = save.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so both signals are
    // emitted by hand to act as the user's pick.
    types->setCurrentIndex(1);
    emit types->activated(1);
    emit types->textActivated(types->itemText(1));
    // Picking "All Files (All Files)" switches the model to "*".
    EXPECT_EQ(model->nameFilters(), QStringList{"*"});
}
