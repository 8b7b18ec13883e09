#pragma once
// The backup engine in process: a scratch drive map with the data folder C:\Vavid\Data\ (tables,
// pictures, files that are not tables), the window with its launch arguments, and scripted
// dialogs that record every message.
#include <installcommon/bkup.h>

#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/archivenames.h>
#include <plat/testkit/testapp.h>
#include <plat/zip/reader.h>
#include <plat/zip/results.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

namespace bktest {

inline const QString kData = QStringLiteral("C:\\Vavid\\Data\\");

class Engine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("backupkit")); }

    void SetUp() override
    {
        plat::App::resetQuitRequest();
        data = env.drive('C') + "/Vavid/Data";
        for (const char* name : {"fi0001.dat", "fi0001.idx", "fi0004.dat", "fi0020.dat", "fi0020.idx",
                                 "pe0053.dat", "pe0053.idx", "sy0001.dat", "sy0001.idx", "sy0125.dat",
                                 "sy0125.idx"})
            put(name, table(name));
        put("sytemp.zip", table("sytemp"));    // another sy file; its extension is stored
        put("notes.txt", "notes");
        put("list1.dbf", "dbf one");
        put("list2.dbf", "dbf two");
        put("Picture/h1002.jpg", noise(20000, 1));
        put("Picture/m77.jpg", noise(3000, 2));
        put("Picture/g5.jpg", noise(3000, 3));
        put("Picture/NoPict.jpg", noise(100, 4));
    }
    void TearDown() override
    {
        form.reset();
        dialogs.reset();
        plat::App::resetQuitRequest();
    }

    static QByteArray table(const QByteArray& seed)
    {
        QByteArray b;
        for (int i = 0; i < 400; ++i)
            b += seed + " row " + QByteArray::number(i) + "\r\n";
        return b;
    }
    static QByteArray noise(int size, quint32 seed)
    {
        QByteArray b(size, Qt::Uninitialized);
        QRandomGenerator g(seed);
        for (char& c : b)
            c = char(g.generate());
        return b;
    }
    void put(const QString& rel, const QByteArray& bytes) const { env.writeFile(data + '/' + rel, bytes); }
    QByteArray bytes(const QString& hostPath) const
    {
        QFile f(hostPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString host(const QString& rel) const { return env.drive('C') + '/' + rel; }
    static QStringList files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }
    // The stored names of an archive, in order.
    static QStringList entries(const QString& winPath) { return plat::test::archiveNames(winPath); }

    // A window (backupkit's mode unless given) with its arguments and dialog script.
    TBackupForm& make(const QStringList& args, const QStringList& script = {},
                      const TBackupMode& mode = TBackupMode::backupkit())
    {
        plat::App::resetQuitRequest();
        dialogs = std::make_unique<plat::ScriptedDialogs>(script);
        form = std::make_unique<TBackupForm>(mode);
        form->setLaunchArguments(args);
        return *form;
    }
    // Runs one operation as the first activation would (errors escape to the test).
    bool runOp(const QStringList& args, const QStringList& script = {})
    {
        return make(args, script).RunOperation();
    }
    QStringList texts() const { return dialogs->texts(); }
    // "kind|caption|text|answer" of each dialog.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& s : dialogs->shown())
            out << s.kind + '|' + s.caption + '|' + s.text + '|' + s.answer;
        return out;
    }

    plat::test::TestEnv env;
    QString data;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
    std::unique_ptr<TBackupForm> form;
};

} // namespace bktest
