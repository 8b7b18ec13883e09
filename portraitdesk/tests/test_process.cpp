// The built program run as the host runs it, driven by a script, as a separate process.
#include <plat/testkit/testenv.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class DeskProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "portraitdesk_process_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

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

    // Runs the program with a script; returns its exit code and fills `transcript`.
    int run(const QStringList& script)
    {
        const QString scriptPath = env.root() + "/script.txt";
        const QString transcriptPath = env.root() + "/transcript.txt";
        QFile::remove(transcriptPath);
        env.writeFile(scriptPath, script.join('\n').toUtf8() + '\n');
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("LUMETRA_CONFIG_DIR", env.configDir());
        e.insert("LUMETRA_SCRIPT", scriptPath);
        e.insert("LUMETRA_TRANSCRIPT", transcriptPath);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(exe, {"Smith, Ann", "C:\\Church\\Data\\Picture\\m12.jpg", "C:\\Lumetra\\"});
        EXPECT_TRUE(p.waitForFinished(60000)) << "portraitdesk did not end";
        QFile t(transcriptPath);
        transcript = t.open(QIODevice::ReadOnly) ? QString::fromUtf8(t.readAll()).split('\n', Qt::SkipEmptyParts)
                                                  : QStringList();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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

} // namespace
