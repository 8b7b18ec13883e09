#pragma once
// A scratch station for seatprep: drive C: with the Windows folder, drive F: the server with
// F:\CHURCH\DATA, a diskette drive A: without a disk, the share \\srv\pub; F:\CHURCH is the
// current folder.
#include "SharedRoutines.h"

#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

class SeatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp("seatprep"); }
    void SetUp() override
    {
        env.setConfig("Drives", "F", env.root() + "/Server");
        env.setConfig("Drives", "A", env.root() + "/floppy");
        env.setConfig("Removable", "A", "1457664");
        env.setConfig("Shares", "\\\\srv\\pub", env.root() + "/pub");
        for (const char* d : {"/Server/CHURCH/DATA", "/pub/Data", "/drive_c/Windows"})
            QDir().mkpath(env.root() + d);
        env.writeFile(env.root() + "/Server/CHURCH/file.txt", "x");
        plat::setCurrentDir("F:\\CHURCH");
        NewFolderPath.clear();
        BusyCount = 0;
        LastGoodDrive.clear();
        plat::setWaitCursor(false);
        plat::App::resetQuitRequest();
    }
    void TearDown() override { plat::App::resetQuitRequest(); }

    QString host(const QString& rel) const { return env.root() + "/" + rel; }
    QByteArray lumIni() const
    {
        QFile f(host("drive_c/Windows/lum.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Acts on the next modal window once its own event loop runs.
    static void onModal(std::function<void(QWidget*)> act)
    {
        QTimer::singleShot(0, qApp, [act] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr) << "no modal window";
            act(w);
        });
    }

    plat::test::TestEnv env;
};
