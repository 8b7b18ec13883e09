// The built program run as the host runs it, driven by a script, as a separate process.
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

class DeskProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureCoreApp("portraitdesk_process_test"); }

    void SetUp() override
    {
        exe = qEnvironmentVariable("PORTRAITDESK_EXE");
        ASSERT_FALSE(exe.isEmpty()) << "PORTRAITDESK_EXE is not set";
        pictures = env.drive('C') + "/Church/Data/Picture";
        QDir().mkpath(pictures);
        QDir().mkpath(env.drive('C') + "/Lumetra");
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        ASSERT_TRUE(img.save(pictures + "/m12.jpg", "jpeg"));
    }

    // Runs the program with a script (and the staging test hook's kill point, when given);
    // returns its exit code and fills `transcript`.
    int run(const QStringList& script, const QString& killAt = {})
    {
        plat::test::RunOptions o;
        if (!killAt.isEmpty())
            o.environment = {{"LUMETRA_STAGING_KILL", killAt}};
        const plat::test::ProgramRun r = plat::test::runProgram(
            env, exe, script, {"Smith, Ann", "C:\\Church\\Data\\Picture\\m12.jpg", "C:\\Lumetra\\"}, {}, o);
        transcript = r.transcript;
        return r.exitCode;
    }

    plat::test::TestEnv env;
    QString exe, pictures;
    QStringList transcript;
};

TEST_F(DeskProcess, ScalesSavesPreviewsAndCloses)
{
    const QString pdf = env.root() + "/report.pdf";
    ASSERT_EQ(run({"invoke Scale1", "invoke b_scaletofit", "invoke Save1", "invoke Print1",
                   "preview " + pdf, "close"}),
              0);
    QImageReader saved(pictures + "/m12.jpg", "jpeg");
    EXPECT_EQ(saved.size(), QSize(178, 202));
    EXPECT_TRUE(QFile::exists(pdf));
    // Saved, so the close asks nothing.
    EXPECT_TRUE(transcript.filter("Do you wish to save changes?").isEmpty()) << transcript.join('\n').toStdString();
    EXPECT_TRUE(transcript.last().startsWith("close")) << transcript.join('\n').toStdString();
}

TEST_F(DeskProcess, UncaughtFailureEndsTheProgramWithoutTheCloseQuestion)
{
    // Delete the target, then reload it at full size: the error box, and the end.
    ASSERT_EQ(run({"invoke Delete1", "answer Yes", "invoke Scale1", "invoke b_100", "answer OK",
                   "invoke Save1"}),
              0);
    const QString all = transcript.join('\n');
    EXPECT_TRUE(all.contains("m12.jpg")) << all.toStdString();
    EXPECT_FALSE(all.contains("Do you wish to save changes?")) << all.toStdString();
    EXPECT_FALSE(all.contains("Save1")) << all.toStdString();     // the loop had ended
    EXPECT_FALSE(QFile::exists(pictures + "/m12.jpg"));
}

TEST_F(DeskProcess, UnreadableStartPictureEndsWithApplicationError)
{
    QImage(8, 8, QImage::Format_RGB32).save(pictures + "/m12.jpg", "png");
    EXPECT_EQ(run({}), 1);
    ASSERT_FALSE(transcript.isEmpty());
    EXPECT_TRUE(transcript.first().contains("Application Error")) << transcript.join('\n').toStdString();
}

// Killed while the scaled picture is saved (its file begun; about to take the picture's name),
// then saved once more: the picture folder holds the picture and nothing else.
TEST_F(DeskProcess, KilledDuringSaveThenSavedAgain)
{
    const QStringList save = {"invoke Scale1", "invoke b_scaletofit", "invoke Save1", "close"};
    for (const char* killAt : {"open:1", "rename:1"}) {
        SCOPED_TRACE(killAt);
        EXPECT_EQ(run(save, killAt), -1);
        EXPECT_EQ(QImageReader(pictures + "/m12.jpg", "jpeg").size(), QSize(400, 300));
        ASSERT_EQ(run(save), 0);
        EXPECT_EQ(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"m12.jpg"});
        EXPECT_EQ(QImageReader(pictures + "/m12.jpg", "jpeg").size(), QSize(178, 202));
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        ASSERT_TRUE(img.save(pictures + "/m12.jpg", "jpeg"));
    }
}

} // namespace
