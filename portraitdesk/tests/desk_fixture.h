#pragma once
// In-process fixture: the program's forms over a temporary drive C: holding the program folder
// (C:\Lumetra\) and a data folder's picture folder (C:\Church\Data\Picture\). Nothing is shown
// unless a test shows it; dialogs are answered by plat::ScriptedDialogs.
#include "Main_Pict.h"
#include "Report_Picture.h"
#include "Scale.h"

#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/spinedit.h>
#include <plat/paint/picture.h>
#include <plat/testkit/testapp.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << '"' << s.toStdString() << '"';
}

// A picture whose left half is red and right half blue.
inline QImage twoColours(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    return img;
}

inline QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, format).write(img);
    return out;
}

class DeskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("portraitdesk")); }

    void SetUp() override
    {
        env = std::make_unique<plat::test::TestEnv>();
        QDir().mkpath(host("Lumetra"));
        QDir().mkpath(host("Church/Data/Picture"));
        dialogs = std::make_unique<plat::ScriptedDialogs>();
        plat::App::resetQuitRequest();
        CreateForms();
    }

    void TearDown() override
    {
        DestroyForms();
        plat::App::resetQuitRequest();
        plat::setWaitCursor(false);
        dialogs.reset();
        env.reset();
    }

    // Host path of a file under drive C:, given with "/" separators.
    QString host(const QString& rel) const { return env->drive('C') + QLatin1Char('/') + rel; }
    void write(const QString& rel, const QByteArray& bytes) const { env->writeFile(host(rel), bytes); }
    void writeJpeg(const QString& rel, int w, int h) const { write(rel, encoded(twoColours(w, h), "jpeg")); }
    void writeQel(const QString& label, const QString& path) const
    {
        QByteArray ini = "[General]\r\n";
        if (!label.isNull())
            ini += "PictureLabel=" + label.toLatin1() + "\r\n";
        if (!path.isNull())
            ini += "PicturePath=" + path.toLatin1() + "\r\n";
        write("Lumetra/Qel.ini", ini);
    }
    QSize jpegSize(const QString& rel) const
    {
        QImageReader r(host(rel), "jpeg");
        r.setAutoDetectImageFormat(false);
        return r.size();
    }
    // Starts as the host would: label, target path, program folder.
    void start(const QString& label, const QString& target)
    {
        frmLumtPict->StartWith(label, target, QStringLiteral("C:\\Lumetra\\"));
    }
    QSize displayed() const { return frmLumtPict->Image1->size(); }
    bool changed() const { return frmLumtPict->LoadedFile != frmLumtPict->TargetPath(); }

    std::unique_ptr<plat::test::TestEnv> env;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
};
