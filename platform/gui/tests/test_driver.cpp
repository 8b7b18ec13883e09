// The unattended driver: a small real program (drivertarget) run as a process with LUMETRA_SCRIPT
// and LUMETRA_TRANSCRIPT, checked by its transcript, its exit code and the pictures it grabs.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    // Stays -1 on a crash as well, since the exit code is taken only when the process finished
    // with a normal exit.
    int exitCode = -1;        // -1: still running when the time was up (killed)
    // The transcript file's lines with empty ones dropped; each holds four tab-separated fields,
    // as the cases below show: verb, window title, object or text, outcome. It is empty when the
    // target wrote no transcript file.
    QStringList transcript;
    // Everything the target wrote to standard error, read once after it has stopped.
    QString errors;
};

// Each test gets a fresh temporary folder, and every run() within that test uses it again. The
// script, the transcript, the config folder, grabbed pictures and files made by shell or run lines
// all land there, because the folder is also the working directory.
class Driver : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes the script, starts drivertarget on it, waits up to waitMs (20 s by default) and
    // collects what the run left. A timeout is not a test failure here: callers check exitCode for
    // -1.
    Result run(const QStringList& script, const QStringList& args = {}, int waitMs = 20000)
    {
        // The open result is not checked; a failed write would show up only as a transcript that
        // does not match.
        QFile s(path("script.txt"));
        s.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Lines are joined with '\n' and a final newline is added, so the last line is ended like
        // the others. An empty script gives a file holding just "\n".
        s.write(script.join('\n').toUtf8() + '\n');
        s.close();
        // Removed before the run, so a second run() in the same test cannot return the previous
        // run's lines if this run writes no transcript.
        QFile::remove(path("transcript.txt"));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the target build and grab windows without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMETRA_SCRIPT", path("script.txt"));
        env.insert("LUMETRA_TRANSCRIPT", path("transcript.txt"));
        // Keeps the target's configuration inside the temporary folder instead of the user's own.
        env.insert("LUMETRA_CONFIG_DIR", path("config"));
        p.setProcessEnvironment(env);
        // Relative names in the script, such as medium.txt in shell lines and main.png in grab
        // lines, resolve inside dir_, where path() finds them.
        p.setWorkingDirectory(dir_.path());
        // DRIVERTARGET_PATH must be defined when the test is built.
        p.start(DRIVERTARGET_PATH, args);
        Result r;
        // On timeout the process is killed and then waited for, so it is reaped before the
        // QProcess goes out of scope; r.exitCode keeps -1.
        if (!p.waitForFinished(waitMs)) {
            p.kill();
            p.waitForFinished();
        } else if (p.exitStatus() == QProcess::NormalExit) {
            r.exitCode = p.exitCode();
        }
        r.errors = QString::fromUtf8(p.readAllStandardError());
        QFile t(path("transcript.txt"));
        // A missing or unreadable transcript leaves r.transcript empty, which fails any case that
        // expects lines.
        if (t.open(QIODevice::ReadOnly))
            r.transcript = QString::fromUtf8(t.readAll()).split('\n', Qt::SkipEmptyParts);
        return r;
    }

    QTemporaryDir dir_;
};

// One table row: the label for failure messages, the command-line arguments, the script, and the
// expected exit code and whole transcript.
struct Case {
    const char* name;
    QStringList args;
    QStringList script;
    int exitCode;
    QStringList transcript;
};

} // namespace

// Each case starts its own drivertarget process, so no state carries from one case to the next
// except files in the shared folder.
TEST_F(Driver, ScriptsRunToTheirTranscript)
{
    const Case cases[] = {
        {"invoke, answer, close when exhausted",
         {},
         {"invoke actHello", "invoke btnAsk", "answer Cancel"},
         0,
         {"invoke\tDriver Target\tactHello\tOK",
          "message\tDriver Target\tHello from the action\tOK (default)",
          "invoke\tDriver Target\tbtnAsk\tOK",
          "question\tConfirm\tSave changes?\tCancel",
          "message\tDriver Target\tYou said Cancel\tOK (default)",
          "close\tDriver Target\t\tOK (default)"}},
        {"modal dialog driven from inside, then explicit close",
         {},
         {"invoke btnDialog", "invoke btnInner", "answer OK", "invoke btnOk", "close",
          "invoke actHello"},
         0,
         {"invoke\tDriver Target\tbtnDialog\tOK",
          "invoke\tModal Dialog\tbtnInner\tOK",
          "message\tDriver Target\tInner pressed\tOK",
          "invoke\tModal Dialog\tbtnOk\tOK",
          "message\tDriver Target\tDialog result 1\tOK (default)",
          "close\tDriver Target\t\tOK"}},
        {"a window behind a modal dialog takes no clicks",
         {},
         {"invoke btnDialog", "invoke actHello", "invoke btnAsk", "invoke btnOk"},
         0,
         {"invoke\tDriver Target\tbtnDialog\tOK",
          "invoke\tDriver Target\tactHello\tblocked",
          "invoke\tDriver Target\tbtnAsk\tblocked",
          "invoke\tModal Dialog\tbtnOk\tOK",
          "message\tDriver Target\tDialog result 1\tOK (default)",
          "close\tDriver Target\t\tOK (default)"}},
        {"exhausted inside a modal dialog closes it, then the main form",
         {},
         {"invoke btnDialog"},
         0,
         {"invoke\tDriver Target\tbtnDialog\tOK",
          "close\tModal Dialog\t\tOK (default)",
          "message\tDriver Target\tDialog result 0\tOK (default)",
          "close\tDriver Target\t\tOK (default)"}},
        {"a handler's failure shows the error box and the program goes on",
         {},
         {"invoke btnThrow", "invoke btnDisabled", "invoke actHello"},
         0,
         {"invoke\tDriver Target\tbtnThrow\tOK",
          "error\tDriver Target\tHandler failed\tOK (default)",
          "invoke\tDriver Target\tbtnDisabled\tdisabled",
          "invoke\tDriver Target\tactHello\tOK",
          "message\tDriver Target\tHello from the action\tOK (default)",
          "close\tDriver Target\t\tOK (default)"}},
        {"a quit request ends the loop when its handler returns",
         {},
         {"invoke btnQuit", "invoke actHello"},
         0,
         {"invoke\tDriver Target\tbtnQuit\tOK",
          "message\tDriver Target\tShown after the quit request\tOK (quit)"}},
        {"start-up dialogs take the first lines",
         {"--greet"},
         {"answer OK"},
         0,
         {"message\tDriver Target\tWelcome\tOK", "close\tDriver Target\t\tOK (default)"}},
        {"failed start-up: Application Error, exit code 1",
         {"--fail"},
         {"invoke actHello"},
         1,
         {"error\tApplication Error\tStart-up failed: no data\tOK (default)"}},
        {"aborted start-up",
         {"--abort"},
         {},
         1,
         {"error\tApplication Error\tOperation aborted\tOK (default)"}},
        {"an object that is not there ends the run with exit code 2",
         {},
         {"invoke btnNowhere", "invoke actHello"},
         2,
         {"invoke\t\tbtnNowhere\tnot found"}},
        {"an unknown verb fails before anything runs",
         {},
         {"invoke actHello", "dance wildly"},
         2,
         {"script\t\tdance wildly\tunknown verb"}},
        {"an answer that is not a button of the question",
         {},
         {"invoke btnAsk", "answer Retry"},
         2,
         {"invoke\tDriver Target\tbtnAsk\tOK",
          "question\tConfirm\tSave changes?\tanswer Retry: not a button of this box"}},
        {"shell lines run when the next dialog comes, which then takes the line after them",
         {},
         {"invoke btnAsk", "shell echo one > medium.txt", "shell echo two >> medium.txt",
          "answer Yes"},
         0,
         {"invoke\tDriver Target\tbtnAsk\tOK",
          "shell\t\techo one > medium.txt\texit 0",
          "shell\t\techo two >> medium.txt\texit 0",
          "question\tConfirm\tSave changes?\tYes",
          "message\tDriver Target\tYou said Yes\tOK (default)",
          "close\tDriver Target\t\tOK (default)"}},
        {"a shell command that fails ends the run",
         {},
         {"invoke btnAsk", "shell exit 5", "answer Yes"},
         2,
         {"invoke\tDriver Target\tbtnAsk\tOK", "shell\t\texit 5\texit 5"}},
        {"a shell line never runs while the program is idle",
         {},
         {"shell touch idle.txt", "invoke actHello"},
         2,
         {"script\t\tshell touch idle.txt\tno dialog to take it"}},
        {"a run line runs its command when the program is idle, before the next line",
         {},
         {"run echo idle > idle.txt", "invoke actHello", "run test -s idle.txt"},
         0,
         {"run\t\techo idle > idle.txt\texit 0",
          "invoke\tDriver Target\tactHello\tOK",
          "message\tDriver Target\tHello from the action\tOK (default)",
          "run\t\ttest -s idle.txt\texit 0",
          "close\tDriver Target\t\tOK (default)"}},
        {"a run command that fails ends the run",
         {},
         {"run exit 3", "invoke actHello"},
         2,
         {"run\t\texit 3\texit 3"}},
        {"a blocking step's window takes invoke lines at its message points",
         {"--busy"},
         {"invoke btnStop", "answer OK"},
         0,
         {"invoke\tBusy Window\tbtnStop\tOK",
          "message\tDriver Target\tStopped\tOK",
          "close\tDriver Target\t\tOK (default)"}},
        {"a blocking step's hidden button is not clicked at its message points",
         {"--busy"},
         {"invoke btnHiddenStop"},
         2,
         {"message\tDriver Target\tRan to the end\tOK (default)",
          "invoke\t\tbtnHiddenStop\tnot found"}},
        {"during a blocking step a dialog line waits for its dialog, and an exhausted script waits "
         "for the message loop",
         {"--busy"},
         {"answer OK"},
         0,
         {"message\tDriver Target\tRan to the end\tOK",
          "close\tDriver Target\t\tOK (default)"}},
        {"an answer no dialog takes",
         {},
         {"invoke actHello", "answer OK", "answer Yes"},
         2,
         {"invoke\tDriver Target\tactHello\tOK",
          "message\tDriver Target\tHello from the action\tOK",
          "script\t\tanswer Yes\tno dialog to take it"}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case name, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        const Result r = run(c.script, c.args);
        // Standard error goes with a wrong exit code, where the target's own reasons show up.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors.toStdString();
        // Both sides are compared as single joined strings, so a mismatch prints the whole
        // transcript at once rather than a list difference.
        EXPECT_EQ(r.transcript.join('\n').toStdString(), c.transcript.join('\n').toStdString());
    }
}

// A picture grabbed after "resize 640 480" is exactly that size. A grab taken while the modal
// dialog is open is of the dialog, so its size differs from the main window's.
TEST_F(Driver, ResizeAndGrab)
{
    // btnAsk and "answer Yes" run before the resize, so the grabs are taken after a question was
    // answered. The final btnOk closes the dialog, and the run then ends with exit code 0.
    const Result r = run({"invoke btnAsk", "answer Yes", "resize 640 480", "grab main.png",
                          "invoke btnDialog", "grab dialog.png", "invoke btnOk"});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.transcript.contains("resize\tDriver Target\t640 480\tOK"));
    EXPECT_TRUE(r.transcript.contains("grab\tDriver Target\tmain.png\tOK"));
    EXPECT_TRUE(r.transcript.contains("grab\tModal Dialog\tdialog.png\tOK"));
    const QImage main(path("main.png"));
    EXPECT_EQ(main.size(), QSize(640, 480));
    const QImage dialog(path("dialog.png"));
    EXPECT_FALSE(dialog.isNull());
    // Tells a grab of the dialog apart from a second grab of the main window.
    EXPECT_NE(dialog.size(), main.size());
}

TEST_F(Driver, StayKeepsTheProgramRunning)
{
    // The wait is only 1.5 s, because this run is expected to be killed; the default 20 s would
    // only slow the test.
    const Result r = run({"stay", "invoke actHello"}, {}, 1500);
    EXPECT_EQ(r.exitCode, -1);   // still running when the test stopped it
    // No close line follows: the window stays open after the script is used up, so the transcript
    // ends at the message.
    EXPECT_EQ(r.transcript.join('\n').toStdString(),
              "invoke\tDriver Target\tactHello\tOK\n"
              "message\tDriver Target\tHello from the action\tOK (default)");
}

// Runs twice in the same folder. The first run shows both shell lines ran before the question took
// "answer No", in script order. The second shows that a shell line met while no dialog is open
// fails the run with exit code 2 and is not executed.
TEST_F(Driver, ShellRunsBeforeItsDialogAndNeverWhileIdle)
{
    Result r = run({"invoke btnAsk", "shell echo one > medium.txt", "shell echo two >> medium.txt",
                    "answer No"});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    QFile medium(path("medium.txt"));
    ASSERT_TRUE(medium.open(QIODevice::ReadOnly));
    // Exactly "one\ntwo\n": the first line created the file and the second appended to it.
    EXPECT_EQ(medium.readAll(), "one\ntwo\n");
    EXPECT_TRUE(r.transcript.contains("question\tConfirm\tSave changes?\tNo"));

    // The transcript from the first run was removed by run() before this one starts.
    r = run({"shell touch idle.txt", "invoke actHello"});
    EXPECT_EQ(r.exitCode, 2);
    // The file is absent, so touch never ran; this goes beyond the transcript line checked in
    // ScriptsRunToTheirTranscript.
    EXPECT_FALSE(QFile::exists(path("idle.txt")));
}

// The offscreen platform's notes on what it cannot do stay out of a scripted run's output; the
// program's own warnings do not.
TEST_F(Driver, QuietsOnlyTheOffscreenPlatformNotes)
{
    const Result r = run({"invoke btnRaise"});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.transcript.contains("invoke\tDriver Target\tbtnRaise\tOK"));
    // The target's own warning must reach standard error unchanged.
    EXPECT_TRUE(r.errors.contains("drivertarget: raised")) << r.errors.toStdString();
    // Offscreen platform notes contain this phrase; none may appear in the output.
    EXPECT_FALSE(r.errors.contains("does not support")) << r.errors.toStdString();
}
