// The launch arguments, their checks and messages, the Save and Open dialogs, the result texts.
#include "bkupfixture.h"

#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QRegularExpression>

using namespace bktest;

namespace {

const QString kOp1 = "Parameter 1 must be between 1 and 8 - Process is aborting";
const QString kOp2 = "Parameter 2 must be between 0 and 2 - Process is aborting";
const QString kOp3 = "Parameter 3, Pathname, is empty - Process is aborting";
const QString kCancelled = "aborting backup since cancel was clicked";
QString msg(const QString& text) { return "message|backupkit|" + text; }
const QString kSave = "file|Save As|C:\\Vavid\\Data\\Lumt";
const QString kOpen = "file|Open|C:\\Vavid\\Data\\Lumt";

struct ParamCase {
    const char* what;
    QStringList args;
    QStringList script;
    QStringList dialogs; // "kind|caption|text" of each dialog
};
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.what; }

class Parameters : public Engine, public ::testing::WithParamInterface<ParamCase> {};

// Every check runs, each failed one shows its message, and no file is touched.
TEST_P(Parameters, ChecksShowTheirMessagesAndTouchNothing)
{
    const ParamCase& c = GetParam();
    const QStringList before = files(data);
    EXPECT_FALSE(runOp(c.args, c.script)) << c.what;
    EXPECT_TRUE(form->AbortRequested);
    QStringList got;
    for (const auto& s : dialogs->shown())
        got << s.kind + '|' + s.caption + '|' + s.text;
    EXPECT_EQ(got, c.dialogs) << c.what;
    EXPECT_EQ(files(data), before);
    EXPECT_FALSE(QFile::exists(host("Backups/x.zip")));
    EXPECT_TRUE(plat::App::quitRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Parameters,
    ::testing::Values(
        ParamCase{"operation 9", {"9", "0", kData, "lumt", "lumt"}, {}, {msg(kOp1)}},
        ParamCase{"operation 0", {"0", "1", kData, "", "lumt"}, {}, {msg(kOp1)}},
        ParamCase{"selection 3", {"3", "3", kData, "lumt", "lumt"}, {}, {msg(kOp2)}},
        ParamCase{"empty data folder", {"3", "0", "", "lumt", "lumt"}, {}, {msg(kOp3)}},
        ParamCase{"all three", {"12", "-1", "", "", ""}, {}, {msg(kOp1), msg(kOp2), msg(kOp3)}},
        ParamCase{"the Save dialog comes before the checks",
                  {"4", "5", kData, "lumt", "lumt"},
                  {"file C:\\Backups\\x.zip"},
                  {kSave, msg(kOp2)}},
        ParamCase{"Save cancelled", {"4", "0", kData, "lumt", "lumt"}, {"file cancel"},
                  {kSave, msg(kCancelled)}},
        ParamCase{"Open cancelled (a restore says backup too)", {"8", "0", kData, "lumt", "lumt"}, {"file cancel"},
                  {kOpen, msg(kCancelled)}}),
    [](const auto& info) {
        QString n = QString::fromLatin1(info.param.what);
        n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return n.toStdString();
    });

// Argument 1 or 2 that is not a whole number fails the conversion before any check: no message
// of the engine, no operation, and no quit request (the window stays until it is closed).
TEST_F(Engine, ArgumentThatIsNoNumberFailsTheConversion)
{
    for (const QStringList& args : {QStringList{}, QStringList{"3", "x", kData, "lumt", "lumt"}}) {
        plat::App::resetQuitRequest();
        make(args);
        try {
            form->RunOperation();
            ADD_FAILURE() << "no conversion error";
        } catch (const plat::ConvertError& e) {
            EXPECT_EQ(e.message(), args.isEmpty() ? "'' is not a valid integer value" : "'x' is not a valid integer value");
        }
        EXPECT_TRUE(texts().isEmpty());
        EXPECT_FALSE(plat::App::quitRequested());
    }
}

// Operation 4: the archive is named by the Save dialog; only a final ".zip" comes off the upper
// case name. Operation 8 restores exactly the file chosen in the Open dialog.
TEST_F(Engine, SaveAndOpenDialogsNameTheArchive)
{
    QDir().mkpath(host("Backups"));
    struct Case { QString chosen, base, folder, archive; };
    for (const Case& c : {Case{"C:\\Backups\\mydata.zip", "MYDATA", "C:\\Backups\\", "MYDATA.zip"},
                          Case{"C:\\Backups\\my.zip.data.zip", "MY.ZIP.DATA", "C:\\Backups\\", "MY.ZIP.DATA.zip"},
                          Case{"C:\\Backups\\plain", "PLAIN", "C:\\Backups\\", "PLAIN.zip"}}) {
        EXPECT_TRUE(runOp({"4", "0", kData, "", "lumt"}, {"file " + c.chosen}));
        EXPECT_EQ(form->ZipBaseName, c.base);
        EXPECT_EQ(form->DialogFolder, c.folder);
        EXPECT_EQ(form->LaunchArgs[3], plat::extractFileName(c.chosen));
        EXPECT_EQ(form->ZipPath, c.folder + c.archive);
        EXPECT_TRUE(QFile::exists(host("Backups/") + c.archive)) << c.archive.toStdString();
        EXPECT_EQ(texts().last(), "Backup Complete");
    }

    // The Open dialog: the folder gets a second backslash, the chosen file is read.
    QFile::rename(host("Backups/MYDATA.zip"), host("Backups/my.data.zip"));
    QFile::remove(data + "/fi0001.dat");
    EXPECT_TRUE(runOp({"8", "0", kData, "", ""}, {"file C:\\Backups\\my.data.zip"}));
    EXPECT_EQ(form->DialogFolder, "C:\\Backups\\\\");
    EXPECT_EQ(form->ZipBaseName, "mya.zip");
    EXPECT_EQ(form->ZipPath, "C:\\Backups\\my.data.zip");
    EXPECT_TRUE(QFile::exists(data + "/fi0001.dat"));
    EXPECT_EQ(texts().last(), "Restore Complete");
}

// ShowZipError's texts, the codes outside the table included.
TEST_F(Engine, ResultCodeTexts)
{
    const QString dev = "A:";
    const QList<std::pair<int, QString>> table = {
        {100, "No zip file was found on device specified - A:"},
        {110, "An existing zip file exists and is corrupt.  Delete the existing zip file and try again"},
        {140, "Nothing to do - No data files found in directory A:"},
        {180, "The Backup - Restore DLL is currently in use by another process - please try again later"},
        {190, "Backup was aborted - zip file is incomplete"},
        {280, "Check drive for presence of diskette"},
        {310, "Cannot create file - Check drive letter or the Write Lock tab on the diskette"},
        {400, "Chances are that all files were not backed up - Close all forms at all work stations and try again"},
        {123, "Unknown error occurred - 123"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(TBackupForm::ZipErrorText(code, dev), text) << code;
}

} // namespace

namespace {

// The device of each operation: A: or B: for diskettes, the data folder, or the folder of the
// Save or Open dialog.
TEST_F(Engine, TargetDevicePerOperation)
{
    const QList<std::pair<QString, QString>> table = {
        {"1", "A:"}, {"2", "B:"}, {"3", kData}, {"4", "C:\\Backups\\"},
        {"5", "A:"}, {"6", "B:"}, {"7", kData}, {"8", "C:\\Backups\\\\"}};
    for (const auto& [op, device] : table) {
        TBackupForm& f = make({op, "0", kData, "", "lumt"}, {"file C:\\Backups\\lumt.zip"});
        f.ParseBackupParameters();
        EXPECT_FALSE(f.AbortRequested) << op.toStdString();
        EXPECT_EQ(f.TargetDevice, device) << op.toStdString();
        EXPECT_EQ(f.ZipBaseName, op == "4" ? "LUMT" : "lumt") << op.toStdString();
    }
}

} // namespace
