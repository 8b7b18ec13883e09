// The network-installation dialog: its controls, the picker check and the picker that opens again.
#include <installcommon/Form1.h>

#include <plat/core/winpath.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using plat::ScriptedDialogs;

namespace {

// Shown when the picked file is not named sy0001.dat in any case; the name is checked before the
// attributes, so it also wins for a file that no longer exists.
const QString kWrongName =
    "Incorrect file was selected. Need to select sy0001.dat or sy0001 if not showing extensions.";
// Shown both for a read-only SY0001.DAT and for one whose attributes cannot be read because it is
// gone.
const QString kReadOnly =
    "This SY0001.Dat file is Read Only, Select a SY0001.DAT that is Read-Write capable.";
// The picker's title; the tests also expect it as the caption of every file dialog they see.
const QString kPicker = "Find SY0001.DAT Located on the Server";

// Builds a station profile with only the dialog position set; TForm1 places itself at that point.
InitChk::StationProfile profileAt(QPoint pos)
{
    InitChk::StationProfile p;
    p.dialogPos = pos;
    return p;
}

class Form1Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp("installcommon"); }
    // Builds a fake F: drive under env.root(): "F/Vavid/Data/SY0001.DAT" becomes root +
    // "/drive_f/Vavid/Data/SY0001.DAT".
    void SetUp() override
    {
        env.drive('F');
        for (const char* f : {"F/Vavid/Data/SY0001.DAT", "F/Vavid/Low/sy0001.dat",
                              "F/Vavid/Data/readme.txt", "F/Vavid/RO/SY0001.DAT"})
            env.writeFile(env.root() + "/drive_" + QString(f).left(1).toLower() + QString(f).mid(1), "x");
        // Marks the RO copy read-only through its F: path, so the picker check rejects it with
        // kReadOnly.
        plat::setReadOnly("F:\\Vavid\\RO\\SY0001.DAT", true);
        state.DataFolder = "C:\\Vavid\\Data";
        state.BaseFolder = "C:\\Vavid";
    }

    plat::test::TestEnv env;
    // The form reads its position from this profile; Controls expects (130, 101).
    InitChk::StationState state{profileAt(QPoint(130, 101))};
};

TEST_F(Form1Test, Controls)
{
    TForm1 form(state);
    EXPECT_EQ(form.windowTitle(), "Network Installation?");
    EXPECT_EQ(form.size(), QSize(349, 203));
    EXPECT_EQ(form.pos(), QPoint(130, 101));
    EXPECT_EQ(form.Label1->text(), "Is this a Network Installation?");
    EXPECT_EQ(form.Label1->font().pixelSize(), 19);
    EXPECT_EQ(form.Yes->text(), "Yes");
    EXPECT_EQ(form.No->text(), "No");
    EXPECT_FALSE(form.Yes->icon().isNull());
    EXPECT_EQ(form.Label2->text(), "Answer \"Yes\" if you have more than one computer networked "
                                   "together and you want them to share data.");
    EXPECT_EQ(form.Label3->text(),
              "Answer \"No\" if you have only one computer or this is the server on the network.");
    EXPECT_EQ(form.OpenDialog1.Title, kPicker);
    EXPECT_EQ(form.OpenDialog1.FileName, "SY0001.DAT");

    // A second profile shows that the position follows the profile and is not fixed in the form.
    InitChk::StationState other(profileAt(QPoint(225, 339)));
    EXPECT_EQ(TForm1(other).pos(), QPoint(225, 339));
}

// Each confirmed file: accepted (the new data and base folders) or the message and the folder in
// which the picker opens again.
TEST_F(Form1Test, PickerCheck)
{
    struct Case {
        const char* file;
        QString message;     // empty: accepted
        QString data, base;  // accepted: the new folders
    };
    const Case cases[] = {
        {"F:\\Vavid\\Data\\SY0001.DAT", {}, "F:\\Vavid\\Data\\", "F:\\Vavid"},
        {"F:\\Vavid\\Low\\sy0001.dat", {}, "F:\\Vavid\\Low\\", "F:\\Vavid"},
        {"F:\\Vavid\\Data\\readme.txt", kWrongName, {}, {}},
        {"F:\\Vavid\\RO\\SY0001.DAT", kReadOnly, {}, {}},
        // Gone between the pick and the check: its attributes cannot be read.
        {"F:\\Vavid\\Gone\\SY0001.DAT", kReadOnly, {}, {}},
        // The name is checked before the attributes.
        {"F:\\Vavid\\Gone\\other.dat", kWrongName, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Reset each pass because an accepted case rewrites both folders in the shared state.
        state.DataFolder = "C:\\Vavid\\Data";
        state.BaseFolder = "C:\\Vavid";
        TForm1 form(state);
        ScriptedDialogs dialogs;
        // Gives no value when the file is accepted; otherwise gives the folder to reopen the
        // picker in. For example, "F:\Vavid\Data\readme.txt" gives "F:\Vavid\Data\". An accepted
        // "F:\Vavid\Low\sy0001.dat" sets data to "F:\Vavid\Low\" and base to "F:\Vavid".
        const std::optional<QString> again = form.OpenDialog1CanClose(c.file);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(again.has_value());
            EXPECT_TRUE(dialogs.texts().isEmpty());
            EXPECT_EQ(state.DataFolder, c.data);
            EXPECT_EQ(state.BaseFolder, c.base);
        } else {
            // value_or turns an unexpected acceptance into a readable mismatch instead of a throw
            // from value().
            EXPECT_EQ(again.value_or("<accepted>"), plat::extractFilePath(c.file));
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_EQ(state.DataFolder, "C:\\Vavid\\Data");
            EXPECT_EQ(state.BaseFolder, "C:\\Vavid");
        }
    }
}

// Yes opens the picker in the data folder; each rejected file opens it again in that file's folder
// until a good file or Cancel.
TEST_F(Form1Test, YesRunsThePickerUntilAGoodFileOrCancel)
{
    {
        TForm1 form(state);
        // Replies are used in order: a pick, OK on the message it causes, the next pick, and so
        // on.
        ScriptedDialogs dialogs({"file F:\\Vavid\\Data\\readme.txt", "answer OK",
                                 "file F:\\Vavid\\RO\\SY0001.DAT", "answer OK",
                                 "file F:\\Vavid\\Data\\SY0001.DAT"});
        form.YesClick();
        EXPECT_EQ(form.result(), 6);
        QStringList seen;
        for (const auto& s : dialogs.shown())
            seen << s.kind + "|" + s.caption + "|" + s.text;
        // Each reopened picker starts in the rejected file's folder with the default name
        // SY0001.DAT. The first one starts in the data folder.
        EXPECT_EQ(seen, QStringList({"file|" + kPicker + "|C:\\Vavid\\Data\\SY0001.DAT",
                                     "message|installcommon|" + kWrongName,
                                     "file|" + kPicker + "|F:\\Vavid\\Data\\SY0001.DAT",
                                     "message|installcommon|" + kReadOnly,
                                     "file|" + kPicker + "|F:\\Vavid\\RO\\SY0001.DAT"}));
        EXPECT_EQ(state.DataFolder, "F:\\Vavid\\Data\\");
        EXPECT_EQ(state.BaseFolder, "F:\\Vavid");
    }
    {
        // A wrong file, then Cancel: the folders stay as they were.
        state.DataFolder = "C:\\Vavid\\Data";
        state.BaseFolder = "C:\\Vavid";
        TForm1 form(state);
        ScriptedDialogs dialogs({"file F:\\Vavid\\Data\\readme.txt", "answer OK", "file cancel"});
        form.YesClick();
        // No replies are left, so Cancel ended the loop with no further dialog.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(state.DataFolder, "C:\\Vavid\\Data");
        EXPECT_EQ(state.BaseFolder, "C:\\Vavid");
        // After the cancelled picker, No still closes the form with its own result.
        form.NoClick();
        EXPECT_EQ(form.result(), 7);
    }
}

} // namespace
