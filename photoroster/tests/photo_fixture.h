#pragma once
// In-process fixture: the program's windows over a temporary drive C: with its own platform and
// engine configuration. Nothing is shown; dialogs are answered by plat::ScriptedDialogs.
#include "DBCanvas.h"
#include "FindBox.h"
#include "OpenDB.h"
#include "Qrepdir.h"
#include "WorkForm.h"
#include "chMain.h"
#include "frmat.h"
#include "newdlg.h"

#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/db/table.h>
#include <plat/testkit/testapp.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << '"' << s.toStdString() << '"';
}

// One export line in the host's form: seven quoted fields joined by commas.
inline QByteArray exportLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    return plat::toAnsi(quoted.join(QLatin1Char(',')));
}

class PhotoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plat::test::ensureApp(QStringLiteral("photoroster.exe"));
    }

    void SetUp() override
    {
        env = std::make_unique<plat::test::TestEnv>();
        plat::db::engine::reload();
        QDir().mkpath(host("Data"));
        CreateForms();
    }

    void TearDown() override
    {
        DestroyForms();
        plat::setWaitCursor(false);
        plat::db::engine::reload();
        env.reset();
    }

    // Host path of a file under drive C:, given with "/" separators.
    QString host(const QString& rel) const { return env->drive('C') + QLatin1Char('/') + rel; }

    void writeExport(const QList<QByteArray>& lines, const QByteArray& eol = "\r\n")
    {
        QByteArray bytes;
        for (const QByteArray& l : lines)
            bytes += l + eol;
        env->writeFile(host("Data/picture/picdir.txt"), bytes);
    }

    void writePicture(const QString& rel, QColor colour, QSize size = QSize(40, 50))
    {
        QDir().mkpath(QFileInfo(host(rel)).path());
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(host(rel), "JPEG"));
    }

    void startUp(const QString& dataDir = QStringLiteral("C:\\Data\\"))
    {
        WorkGrid->StartUp(dataDir, QStringLiteral("picdir.txt"));
        plat::db::commitAll();
    }

    plat::db::Table* table() const { return DBForm->LumTable; }

    // One field of every row in the table's current order; the cursor ends on the last row.
    QStringList column(const QString& field, plat::db::Table* t = nullptr) const
    {
        if (!t)
            t = table();
        QStringList out;
        t->first();
        while (!t->eof()) {
            out << t->asString(field);
            t->next();
        }
        return out;
    }

    // The one PageDM record, read through a table of its own.
    QVariant setupValue(const QString& field) const
    {
        plat::db::commitAll();
        plat::db::Table t;
        t.setDatabaseName(QStringLiteral("PageDim"));
        t.setTableName(QStringLiteral("PageDM"));
        t.open();
        t.first();
        return t.value(field);
    }

    std::unique_ptr<plat::test::TestEnv> env;
};

// Clicks a button of the next program modal dialog once it shows; `before` may fill it first.
class ModalClicker : public QObject {
public:
    ModalClicker(const QString& button, std::function<void(QDialog*)> before = {})
        : button_(button), before_(std::move(before))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    bool clicked() const { return clicked_; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer_.stop();
        if (before_)
            before_(dialog);
        if (auto* b = dialog->findChild<QAbstractButton*>(button_)) {
            clicked_ = true;
            b->click();
        } else {
            dialog->reject();
        }
    }
    QString button_;
    std::function<void(QDialog*)> before_;
    QTimer timer_;
    bool clicked_ = false;
};
