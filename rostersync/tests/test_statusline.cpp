// The status line: each step's text is painted before the step's statements are sent, and its
// frame, drawn from a picture made once, looks as any edit box of the application's style.
#include "rosterdb.h"

#include <plat/core/wintext.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPushButton>
#include <QWindow>

using rtest::RosterTest;

namespace {

QByteArray memberLine(const QString& id, const QString& first, const QString& last)
{
    return plat::toAnsi(QStringLiteral("\"C1\",\"\",\"\",\"Molde\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"%1\",\"%2\",\"%3\",\"\",\"\",\"\",\"\",\"\"")
                            .arg(id, first, last));
}

// The largest difference of one colour channel between two pictures of the same size; -1 when
// the sizes differ.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

class StatusLineTest : public RosterTest {
protected:
    // Starts the program and idles in the message loop until its window is on the screen, as
    // between the host's actions.
    void startShown()
    {
        start();
        QElapsedTimer wait;
        wait.start();
        while (!form->windowHandle()->isExposed() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(form->windowHandle()->isExposed());
    }
};

} // namespace

// A statement can wait for its server a long time, and the user must see meanwhile which row
// it is for: at every statement of a batch, the status line's last paint showed its current text.
TEST_F(StatusLineTest, EachRowsStatusIsPaintedBeforeItsStatementsRun)
{
    startShown();
    env->writeFile(hostDir() + "/_assembly.txt",
                   memberLine("P1", "Ann", "Lee") + "\r\n" + memberLine("P2", "Bo", "Ng") + "\r\n");
    struct PaintWatch : QObject {
        QString painted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = static_cast<QLineEdit*>(watched)->text();
            return false;
        }
    } watch;
    form->Edit1->installEventFilter(&watch);
    const plat::db::StatementHook appHook = plat::db::statementHook();
    struct Restore {
        plat::db::StatementHook hook;
        ~Restore() { plat::db::setStatementHook(hook); }
    } restore{appHook};
    QStringList atStatements;
    plat::db::setStatementHook([&] {
        const QString text = form->Edit1->text();
        atStatements << (watch.painted == text ? text : QStringLiteral("not painted: ") + text);
        return appHook();
    });
    EXPECT_EQ(act("assembly_multiple"), QStringList{});
    // Each line: the lookup, then the new row.
    EXPECT_EQ(atStatements, (QStringList{"Adding/Modifying Assembly:  Lee, Ann", "Adding/Modifying Assembly:  Lee, Ann",
                                         "Adding/Modifying Assembly:  Ng, Bo", "Adding/Modifying Assembly:  Ng, Bo"}));
}

// The frame's picture is made again whenever the box's size or state changes: the status line
// looks as a plain edit box of the same size, font and text, with and without the focus.
TEST_F(StatusLineTest, StatusLineLooksAsAPlainEditBoxInEachSizeAndState)
{
    startShown();
    QLineEdit* status = form->Edit1;
    QLineEdit plain(form.get());
    plain.setFont(status->font());
    plain.move(0, 100);
    plain.show();
    const QSize sizes[] = {status->size(), QSize(300, 30), QSize(473, 24)};
    for (const QSize& size : sizes)
        for (const bool focus : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2%3").arg(size.width()).arg(size.height()).arg(focus ? " focus" : "").toStdString());
            status->resize(size);
            plain.resize(size);
            plain.setText(status->text());
            plain.setCursorPosition(0);
            form->activateWindow();
            (focus ? status : static_cast<QWidget*>(form->b_Disconnect))->setFocus();
            QCoreApplication::processEvents();
            const QImage ours = status->grab().toImage();
            (focus ? &plain : static_cast<QWidget*>(form->b_Disconnect))->setFocus();
            QCoreApplication::processEvents();
            // A frame drawn into a picture and then onto the box may differ from one drawn at
            // once by a rounding step at its smoothed edges.
            EXPECT_EQ(ours.size(), size);
            EXPECT_LE(largestDifference(ours, plain.grab().toImage()), 2);
        }
}
