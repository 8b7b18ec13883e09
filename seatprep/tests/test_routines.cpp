// The module routines: the target-path check, the drive probe and the small path helpers.
#include "seat_fixture.h"

using plat::ScriptedDialogs;

namespace {

// Caption that the drive boxes carry when CheckTargetPath probes.
const QString kTitle = "Select the Directory that Contains the Data Folder";
// %1 is the probed root or path and %2 is the probe's reason, which follows a blank line.
const QString kDriveText = "The drive %1 does not answer. If it is a diskette or another removable "
                           "drive, put the disk in; if it is a network drive, check the connection. "
                           "Then press Retry, or press Cancel to stay with the drive you had.\n\n%2";

using RoutineTest = SeatTest;

TEST_F(RoutineTest, CheckTargetPath)
{
    // Makes longDir an existing folder, for the cases whose path is too long to parse.
    QDir().mkpath(host("Server/" + QString(130, u'L')));
    const QString longDir = "F:\\" + QString(130, u'L');
    const QString noFile = "it is a file, not a folder.";
    const QString noPath = "it is not a full path such as C:\\CHURCH or \\\\server\\share.";
    const QString noDrive = "its drive does not answer.";
    struct Case {
        QString path;
        QString cwd;             // the current folder before the check
        QStringList answers;     // for the drive probe's Retry/Cancel box
        QString result;
        int questions = 0;       // drive boxes shown
        QString warning;         // what the path warning says is wrong; empty: no warning
    };
    const Case cases[] = {
        {"F:\\CHURCH", "F:\\CHURCH", {}, "F:\\CHURCH\\", 0, ""},
        {"F:\\CHURCH\\", "F:\\CHURCH", {}, "F:\\CHURCH\\", 0, ""},
        {"F:\\CHURCH\\DATA", "F:\\CHURCH", {}, "F:\\CHURCH\\DATA\\", 0, ""},
        // A root loses its backslash and so names its drive's current folder, which is the
        // listed folder.
        {"F:\\", "F:\\", {}, "F:\\", 0, ""},
        {"F:\\CHURCH\\..\\Other", "F:\\CHURCH", {}, "F:\\Other\\", 0, ""},
        {"F:\\CHURCH\\.\\DATA", "F:\\CHURCH", {}, "F:\\CHURCH\\DATA\\", 0, ""},
        {"F:\\..\\..", "F:\\CHURCH", {}, "F:\\", 0, ""},
        {"F:CHURCH\\DATA", "F:\\", {}, "F:\\CHURCH\\DATA\\", 0, ""},   // drive-relative
        {"\\\\srv\\pub\\Data", "F:\\CHURCH", {}, "\\\\srv\\pub\\Data\\", 0, ""},
        {"F:\\CHURCH\\file.txt", "F:\\CHURCH", {}, "", 0, noFile},
        {"F:\\CHURCH\\file.txt\\", "F:\\CHURCH", {}, "", 0, noFile},
        {"F:", "F:\\CHURCH", {}, "", 0, noPath},
        {"F:CHURCH", "F:\\CHURCH", {}, "", 0, noPath},
        {"CHURCH", "F:\\CHURCH", {}, "", 0, noPath},
        {".", "F:\\CHURCH", {}, "", 0, noPath},
        {"..", "F:\\CHURCH", {}, "", 0, noPath},
        {"", "F:\\CHURCH", {}, "", 0, noPath},
        {"Q:\\Data", "F:\\CHURCH", {"answer Cancel"}, "", 1, noDrive},
        {"\\\\nosuch\\pub\\Data", "F:\\CHURCH", {"answer Cancel"}, "", 1, noDrive},
        {"A:\\", "F:\\CHURCH", {"answer Retry", "answer Cancel"}, "", 2, noDrive},
        // Too long for the parse: a folder that can be entered passes as given.
        {longDir, "F:\\CHURCH", {}, longDir + "\\", 0, ""},
        {longDir + "x", "F:\\CHURCH", {}, "", 0, "the folder cannot be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Set before each check, since the root and drive-relative cases depend on it.
        plat::setCurrentDir(c.cwd);
        // Answers are used in order; pending() of 0 then shows that every scripted answer was
        // used.
        ScriptedDialogs dialogs(c.answers);
        EXPECT_EQ(CheckTargetPath(c.path), c.result);
        EXPECT_EQ(dialogs.pending(), 0);
        int questions = 0;
        QStringList warnings;
        // Questions are the drive boxes with the probe caption; anything else is the path warning,
        // captioned with the application title seatprep.
        for (const auto& s : dialogs.shown()) {
            if (s.kind == "question") {
                ++questions;
                EXPECT_EQ(s.caption, kTitle);
            } else {
                warnings << s.text;
                EXPECT_EQ(s.caption, "seatprep");
            }
        }
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList()
                                                : QStringList{"A new folder cannot be made in " + c.path +
                                                              ": " + c.warning});
        // The busy count is back at zero after every outcome, failures included.
        EXPECT_EQ(BusyCount, 0);
    }
    // A long path that passes is entered on the way.
    plat::setCurrentDir("F:\\CHURCH");
    // Checked again after the loop to see that the current folder is left inside the long path.
    CheckTargetPath(longDir);
    EXPECT_EQ(plat::currentDir(), longDir);
}

TEST_F(RoutineTest, WaitForDrive)
{
    struct Case {
        QString path;
        QStringList answers;
        bool result;
        QStringList texts;   // the Retry/Cancel boxes
    };
    const QString notReady = "The device is not ready.";
    // A drive-list text probes only its first two characters. \\nosuch\pub\x reports its share
    // root, and \\srv, which has no share, reports the whole path with the fixed not-found reason.
    const Case cases[] = {
        {"f: [Server]", {}, true, {}},
        {"F:\\CHURCH\\DATA", {}, true, {}},
        {"\\\\srv\\pub\\Data", {}, true, {}},
        {"\\\\SRV\\PUB", {}, true, {}},
        {"a:", {"answer Cancel"}, false, {kDriveText.arg("a:", notReady)}},
        {"a:", {"answer Retry", "answer Cancel"}, false,
         {kDriveText.arg("a:", notReady), kDriveText.arg("a:", notReady)}},
        {"q: [gone]", {"answer Cancel"}, false,
         {kDriveText.arg("q:", "Drive Q: does not exist (q:\\).")}},
        {"\\\\nosuch\\pub\\x", {"answer Cancel"}, false,
         {kDriveText.arg("\\\\nosuch\\pub", "The network path \\\\nosuch\\pub was not found.")}},
        {"\\\\srv", {"answer Cancel"}, false,
         {kDriveText.arg("\\\\srv", "The network path was not found.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ScriptedDialogs dialogs(c.answers);
        EXPECT_EQ(WaitForDrive(c.path, "Title"), c.result);
        EXPECT_EQ(dialogs.texts(), c.texts);
        for (const auto& s : dialogs.shown())
            EXPECT_EQ(s.caption, "Title");
        EXPECT_EQ(BusyCount, 0);
        // The cursor is normal again once the probe's request is removed.
        EXPECT_FALSE(plat::waitCursor());
    }
    // The disk is put in: the drive answers.
    QDir().mkpath(host("floppy"));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(WaitForDrive("a:", "Title"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(RoutineTest, PathHelpers)
{
    // Any mix of two slashes counts, even with nothing after them.
    for (const char* t : {"\\\\srv", "//srv", "\\/srv", "/\\srv", "\\\\"})
        EXPECT_TRUE(HasUncPrefix(t)) << t;
    for (const char* t : {"\\srv", "C:\\", "", "/"})
        EXPECT_FALSE(HasUncPrefix(t)) << t;

    // A null out means that ShareRootOf returns nothing.
    const struct { const char* in; const char* out; } roots[] = {
        {"\\\\srv\\pub\\x\\y", "\\\\srv\\pub"},
        {"\\\\srv\\pub", "\\\\srv\\pub"},
        {"//srv\\pub\\x", "//srv\\pub"},
        {"\\\\srv", nullptr},
        {"//srv/pub", nullptr},
        {"C:\\x\\y", nullptr},
    };
    for (const auto& r : roots)
        EXPECT_EQ(ShareRootOf(r.in).value_or("<none>"), QString(r.out ? r.out : "<none>")) << r.in;

    // Spaces after a backslash leave the text as it is, and empty text becomes a lone backslash.
    const struct { const char* in; const char* out; } slashes[] = {
        {"C:\\x", "C:\\x\\"}, {"C:\\x\\", "C:\\x\\"}, {"C:\\x\\  ", "C:\\x\\  "}, {"", "\\"},
    };
    for (const auto& s : slashes) {
        QString p = s.in;
        EnsureTrailingBackslash(p);
        EXPECT_EQ(p, QString(s.out)) << s.in;
    }

    // Only a regular file counts as a file, a folder only as a folder.
    EXPECT_TRUE(FileIsPresent("F:\\CHURCH\\file.txt"));
    // The upper-case name with a trailing backslash still matches file.txt on the scratch drive.
    EXPECT_TRUE(FileIsPresent("F:\\CHURCH\\FILE.TXT\\"));
    EXPECT_FALSE(FileIsPresent("F:\\CHURCH\\DATA"));
    EXPECT_FALSE(FileIsPresent("F:\\CHURCH\\none.txt"));
    // An unmapped drive gives false rather than an exception.
    EXPECT_FALSE(FileIsPresent("Q:\\x"));
    EXPECT_TRUE(FolderIsPresent("F:\\CHURCH\\DATA"));
    // A drive root counts as a folder.
    EXPECT_TRUE(FolderIsPresent("F:\\"));
    EXPECT_FALSE(FolderIsPresent("F:\\CHURCH\\file.txt"));
    EXPECT_FALSE(FolderIsPresent("F:\\CHURCH\\none"));

    EXPECT_EQ(FormatResourceText(IDS_BAD_TARGET_PATH, {"|1", "C:\\x", "|2", "why"}),
              "A new folder cannot be made in C:\\x: why");
}

TEST_F(RoutineTest, BusyPointerCountsRequests)
{
    // Removing a request at zero leaves the count at zero.
    SetBusyPointer(0);
    EXPECT_EQ(BusyCount, 0);
    SetBusyPointer(11);
    SetBusyPointer(11);
    SetBusyPointer(0);
    EXPECT_EQ(BusyCount, 1);
    EXPECT_TRUE(plat::waitCursor());
    // A message box shows the normal cursor and gives the wait cursor back.
    {
        ScriptedDialogs dialogs;
        // The box runs with the normal cursor, and the earlier waiting state is restored after it.
        AskUser("x", plat::OKBtn, plat::Icon::Warning, "t");
    }
    EXPECT_TRUE(plat::waitCursor());
    // The cursor turns off while the count stays at 1, so the 0s below still unwind it.
    SetBusyPointer(1);   // any other code: the cursor only
    EXPECT_FALSE(plat::waitCursor());
    EXPECT_EQ(BusyCount, 1);
    SetBusyPointer(0);
    SetBusyPointer(0);
    EXPECT_EQ(BusyCount, 0);
    EXPECT_FALSE(plat::waitCursor());
}

} // namespace
