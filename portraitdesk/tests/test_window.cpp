// The main window: start, Refresh Picture, Load, Save, Delete, the clipboard and the close question.
#include "desk_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <optional>

namespace {

// The member's picture path, passed as the start argument in most tests; drive C: maps to the
// fixture's temporary folder.
const QString kTarget = QStringLiteral("C:\\Church\\Data\\Picture\\m12.jpg");

using DeskWindow = DeskTest;

TEST_F(DeskWindow, StartShowsTheTargetWithoutReadingQelIni)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    // Qel.ini names someone else; with the target present, the window ignores it.
    writeQel("Somebody Else", "C:\\Church\\Data\\Picture\\other.jpg");
    start("Smith, Ann", kTarget);
    EXPECT_EQ(frmLumtPict->windowTitle(), "Lumetra Picture - Smith, Ann");
    EXPECT_EQ(frmLumtPict->TargetPath(), kTarget);
    EXPECT_EQ(frmLumtPict->LoadedFile, kTarget);
    EXPECT_EQ(frmLumtPict->BrowseDir, "C:\\Church\\Data\\Picture\\");
    EXPECT_EQ(displayed(), QSize(200, 100));
    // Stretch is on and AutoSize off, so the picture is drawn at the displayed size rather than at
    // its file size.
    EXPECT_TRUE(frmLumtPict->Image1->Stretch());
    EXPECT_FALSE(frmLumtPict->Image1->AutoSize());
}

// Start with the target missing, and Refresh Picture, follow Qel.ini: the current member's
// picture, else NoPict.jpg beside it, else nothing at the design size.
TEST_F(DeskWindow, RefreshPictureFollowsQelIni)
{
    struct Case {
        const char* name;
        bool qel, picture, placeholder;
        QString caption, target;
        QSize shown;
    };
    const QString path = QStringLiteral("C:\\Church\\Data\\Picture\\m7.jpg");
    // With Qel.ini, the title and target come from it. Without Qel.ini, the label is No Label and
    // the target is nopict.jpg in the picture folder. With no picture at all, the image keeps its
    // 321x257 design size.
    const Case cases[] = {
        {"member's picture", true, true, true, "Lumetra Picture - Jones", path, {120, 80}},
        {"placeholder", true, false, true, "Lumetra Picture - Jones", path, {60, 40}},
        {"neither", true, false, false, "Lumetra Picture - Jones", path, {321, 257}},
        {"no Qel.ini", false, false, false, "Lumetra Picture - No Label",
         "C:\\Church\\Data\\Picture\\nopict.jpg", {321, 257}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the forms resets the window state, and the files are removed first, so each
        // case starts with only what it writes.
        DestroyForms();
        QFile::remove(host("Lumetra/Qel.ini"));
        QFile::remove(host("Church/Data/Picture/m7.jpg"));
        QFile::remove(host("Church/Data/Picture/NoPict.jpg"));
        CreateForms();
        if (c.qel)
            writeQel("Jones", path);
        if (c.picture)
            writeJpeg("Church/Data/Picture/m7.jpg", 120, 80);
        if (c.placeholder)
            writeJpeg("Church/Data/Picture/NoPict.jpg", 60, 40);
        start("Argument Label", "C:\\Church\\Data\\Picture\\absent.jpg");
        EXPECT_EQ(frmLumtPict->windowTitle(), c.caption);
        EXPECT_EQ(frmLumtPict->TargetPath(), c.target);
        EXPECT_EQ(frmLumtPict->LoadedFile, c.target);     // also when the placeholder shows
        // mid(18) drops the 18 characters of "Lumetra Picture - " to leave the member label.
        EXPECT_EQ(frmLumtPict->MemberLabel, c.caption.mid(18));
        EXPECT_EQ(displayed(), c.shown);
        // A fallback picture still counts as unchanged, since LoadedFile equals the target.
        EXPECT_FALSE(changed());
        EXPECT_EQ(frmLumtPict->Image1->Graphic().isEmpty(), !c.picture && !c.placeholder);
    }
    // Refresh follows the member the host names now, whatever the window showed.
    writeQel("Brown", "C:\\Church\\Data\\Picture\\m8.jpg");
    writeJpeg("Church/Data/Picture/m8.jpg", 90, 30);
    // Refresh rereads Qel.ini rather than reusing the start label.
    frmLumtPict->b_refreshClick();
    EXPECT_EQ(frmLumtPict->windowTitle(), "Lumetra Picture - Brown");
    EXPECT_EQ(displayed(), QSize(90, 30));
}

TEST_F(DeskWindow, AnUnreadableStartPictureEscapesStartUp)
{
    // A PNG under a .jpg name: the JPEG reader rejects it, and at start nothing catches
    // plat::InvalidPicture.
    write("Church/Data/Picture/m12.jpg", encoded(twoColours(20, 20), "png"));
    EXPECT_THROW(start("x", kTarget), plat::InvalidPicture);
}

TEST_F(DeskWindow, LoadChecksTheExtensionAndClearsRejectedContent)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    start("Smith", kTarget);
    write("In/a.JPG", encoded(twoColours(50, 40), "jpeg"));
    write("In/p.gif", "GIF89a");
    write("In/png.jpg", encoded(twoColours(20, 20), "png"));
    write("In/noext", encoded(twoColours(20, 20), "jpeg"));
    write("In/n.txt", "text");
    // The two messages shown, in this order, when the chosen name's extension is not in the list;
    // a name with no extension is refused too.
    const QStringList refused = {"This is not a valid picture file.", "Extension must be bmp,jpg,gif,jpeg,ico,emf,wmf"};
    struct Case {
        const char* answer;
        QStringList messages;
        QString loaded;         // LoadedFile afterwards
        bool empty;             // picture cleared
        QSize spins;
    };
    // The cases run in order on one window. An accepted extension whose content the reader rejects
    // (p.gif, png.jpg) is still recorded in LoadedFile, but the picture is cleared without a
    // message. A refused extension or a cancel keeps the earlier a.JPG. The spins keep 50x40 from
    // the last good load, and the upper-case .JPG is accepted.
    const Case cases[] = {
        {"file C:\\In\\a.JPG", {}, "C:\\In\\a.JPG", false, {50, 40}},
        {"file cancel", {}, "C:\\In\\a.JPG", false, {50, 40}},
        {"file C:\\In\\noext", refused, "C:\\In\\a.JPG", false, {50, 40}},
        {"file C:\\In\\n.txt", refused, "C:\\In\\a.JPG", false, {50, 40}},
        {"file C:\\In\\p.gif", {}, "C:\\In\\p.gif", true, {50, 40}},
        {"file C:\\In\\png.jpg", {}, "C:\\In\\png.jpg", true, {50, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs->clear();
        dialogs->push(c.answer);
        frmLumtPict->Load1Click();
        QStringList texts = dialogs->texts();
        texts.removeFirst();    // the open dialog itself
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(frmLumtPict->LoadedFile, c.loaded);
        EXPECT_EQ(frmLumtPict->Image1->Graphic().isEmpty(), c.empty);
        EXPECT_EQ(QSize(frmScale->SpinWidth->Value(), frmScale->SpinHeight->Value()), c.spins);
    }
    EXPECT_EQ(frmLumtPict->TargetPath(), kTarget);      // Load never changes the target
    EXPECT_EQ(frmLumtPict->BrowseDir, "C:\\In\\");
    // A chosen file that cannot be opened is not the reader's failure: it escapes Load.
    dialogs->push("file C:\\In\\gone.jpg");
    EXPECT_THROW(frmLumtPict->Load1Click(), plat::FileError);
}

TEST_F(DeskWindow, SaveWritesJpegAtTheDisplayedSize)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    start("Smith", kTarget);
    // After Scale to Fit, Save rewrites the file at 178x202 rather than the 200x100 it was read
    // at.
    frmScale->b_scaletofitClick();
    frmLumtPict->Save1Click();
    EXPECT_TRUE(dialogs->texts().isEmpty());
    EXPECT_EQ(jpegSize("Church/Data/Picture/m12.jpg"), QSize(178, 202));
    // The left half stays red after the stretch.
    const QImage saved(host("Church/Data/Picture/m12.jpg"), "jpeg");
    // Sampling x=20 and x=160 at mid-height checks that both halves of the two-colour picture
    // survived the stretch. JPEG loss is why the checks use > 200 rather than exact colours.
    EXPECT_GT(saved.pixelColor(20, 100).red(), 200);
    EXPECT_GT(saved.pixelColor(160, 100).blue(), 200);
}

TEST_F(DeskWindow, SaveCasesAndItsFailureMessage)
{
    const QString fail = QStringLiteral("error saving file in jpeg file format");
    writeJpeg("In/a.jpg", 40, 30);
    write("In/i.ico", encoded(twoColours(32, 32), "ico"));
    const QByteArray old = encoded(twoColours(10, 10), "jpeg");
    struct Case {
        const char* name;
        QString target;
        const char* load;       // file to load first, or none
        std::optional<QSize> size;  // displayed size set before saving
        bool readOnly;
        bool ok;
        const char* written;    // host file checked afterwards
    };
    // A missing parent folder one level deep is created; two missing levels fail and create
    // nothing. A .bmp name still gets JPEG content. A read-only target, an icon, a zero or
    // negative width and a size over 100 megapixels all fail with the one message and leave an
    // older file untouched. With no picture shown, the 321x257 design size is saved.
    const Case cases[] = {
        {"new folder", "C:\\New\\m1.jpg", "C:\\In\\a.jpg", {}, false, true, "New/m1.jpg"},
        {"two levels missing", "C:\\Deep\\Er\\m1.jpg", "C:\\In\\a.jpg", {}, false, false, nullptr},
        {"bmp name", "C:\\Out\\m1.bmp", "C:\\In\\a.jpg", {}, false, true, "Out/m1.bmp"},
        {"read-only", "C:\\Out\\ro.jpg", "C:\\In\\a.jpg", {}, true, false, "Out/ro.jpg"},
        {"icon", "C:\\Out\\ic.jpg", "C:\\In\\i.ico", {}, false, false, "Out/ic.jpg"},
        {"size 0", "C:\\Out\\z.jpg", "C:\\In\\a.jpg", QSize(0, 50), false, false, "Out/z.jpg"},
        {"negative", "C:\\Out\\n.jpg", "C:\\In\\a.jpg", QSize(-5, 50), false, false, "Out/n.jpg"},
        {"over 100 megapixels", "C:\\Out\\big.jpg", "C:\\In\\a.jpg", QSize(10001, 10000), false, false, "Out/big.jpg"},
        {"nothing shown", "C:\\Out\\blank.jpg", nullptr, {}, false, true, "Out/blank.jpg"},
    };
    QDir().mkpath(host("Out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyForms();
        CreateForms();
        dialogs->clear();
        writeQel("x", c.target);        // the target is missing at start: Refresh names it
        start("x", c.target);
        if (c.load) {
            dialogs->push(QStringLiteral("file ") + c.load);
            frmLumtPict->Load1Click();
        }
        if (c.size)
            frmLumtPict->SetDisplaySize(c.size->width(), c.size->height());
        // Only the failing cases that have a file to check get old content first, so the check
        // afterwards shows that the failed save did not touch it.
        const bool hadOld = !c.ok && c.written;
        if (hadOld) {
            write(c.written, old);
            if (c.readOnly)
                plat::setReadOnly(c.target, true);
        }
        dialogs->clear();
        frmLumtPict->Save1Click();
        EXPECT_EQ(dialogs->texts(), c.ok ? QStringList() : QStringList{fail});
        EXPECT_FALSE(changed());                 // also after a failed save
        if (c.ok) {
            // A successful save keeps the loaded 40x30 size, or the 321x257 design size when
            // nothing was shown.
            EXPECT_EQ(jpegSize(c.written), c.load ? QSize(40, 30) : QSize(321, 257));
        } else if (hadOld) {
            EXPECT_EQ(env->readFile(host(c.written)), old);
        }
    }
    // The two-level case left no partial folder behind.
    EXPECT_FALSE(QDir(host("Deep")).exists());
}

// An 80-megapixel camera photo (10000 by 8000, left half red), encoded once per run: a simple
// pattern encodes to about a megabyte.
const QByteArray& eightyMegapixelJpeg()
{
    static const QByteArray jpeg = encoded(twoColours(10000, 8000), "jpeg");
    return jpeg;
}

TEST_F(DeskWindow, EightyMegapixelPhotoShowsAtStartAndThroughLoadAndSaves)
{
    write("Church/Data/Picture/m12.jpg", eightyMegapixelJpeg());
    start("Smith", kTarget);
    // All 80 megapixels are read and shown, unlike the 120-megapixel header case below.
    EXPECT_EQ(displayed(), QSize(10000, 8000));
    EXPECT_EQ(frmLumtPict->Image1->Graphic().size(), QSize(10000, 8000));
    frmScale->b_scaletofitClick();
    frmLumtPict->Save1Click();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('|').toStdString();
    const QImage saved(host("Church/Data/Picture/m12.jpg"), "jpeg");
    ASSERT_EQ(saved.size(), QSize(178, 202));
    EXPECT_GT(saved.pixelColor(20, 100).red(), 200);
    EXPECT_GT(saved.pixelColor(160, 100).blue(), 200);

    write("In/camera.jpg", eightyMegapixelJpeg());
    dialogs->push("file C:\\In\\camera.jpg");
    frmLumtPict->Load1Click();
    EXPECT_FALSE(frmLumtPict->Image1->Graphic().isEmpty());
    EXPECT_EQ(displayed(), QSize(10000, 8000));
    // Load copies the loaded size into the scale spins, which a paste does not do.
    EXPECT_EQ(QSize(frmScale->SpinWidth->Value(), frmScale->SpinHeight->Value()), QSize(10000, 8000));
}

// A load that failed leaves no picture, and that emptiness is never written over the member's
// file: neither by Save nor by Yes at the close question. A picture too large to read says so.
TEST_F(DeskWindow, APictureThatFailedToLoadIsNeverSaved)
{
    const QString fail = QStringLiteral("error saving file in jpeg file format");
    const QByteArray member = encoded(twoColours(200, 100), "jpeg");
    // Not const: its frame header is rewritten below to make the too-large case.
    QByteArray photo = encoded(twoColours(400, 300), "jpeg");
    // The first half of a valid JPEG, so reading fails partway through.
    const QByteArray cut = photo.left(photo.size() / 2);
    // A frame header that claims 12000 by 10000 pixels.
    const qsizetype sof = photo.indexOf(QByteArrayView("\xFF\xC0", 2));
    ASSERT_GE(sof, 0);
    // After the FF C0 marker come two length bytes and one precision byte, then the big-endian
    // height at offset 5 and width at offset 7. Only the header claims the larger size; the data
    // is still 400x300.
    qToBigEndian<quint16>(10000, photo.data() + sof + 5);
    qToBigEndian<quint16>(12000, photo.data() + sof + 7);
    struct Case {
        const char* name;
        QByteArray content;
        bool tooLarge;
    };
    const Case cases[] = {
        {"cut.jpg", cut, false},
        {"png.jpg", encoded(twoColours(20, 20), "png"), false},
        {"p.gif", "GIF89a", false},
        {"huge.jpg", photo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyForms();
        CreateForms();
        plat::App::resetQuitRequest();
        write("Church/Data/Picture/m12.jpg", member);
        write(QStringLiteral("In/") + c.name, c.content);
        start("Smith", kTarget);
        frmLumtPict->show();
        dialogs->clear();
        dialogs->push(QStringLiteral("file C:\\In\\") + c.name);
        // guarded runs the call as the event loop would, passing an escaping failure to the
        // installed error handler.
        plat::guarded([] { frmLumtPict->Load1Click(); });
        if (c.tooLarge) {
            // The error handler shows why and ends the program.
            ASSERT_EQ(dialogs->shown().size(), 2);
            // The second box is the error handler's; the first is the open dialog.
            EXPECT_TRUE(dialogs->shown()[1].text.startsWith("The picture is too large (12000 by 10000"))
                << dialogs->shown()[1].text.toStdString();
            EXPECT_TRUE(plat::App::quitRequested());
        } else {
            EXPECT_EQ(dialogs->shown().size(), 1);  // the open dialog only
        }
        EXPECT_TRUE(frmLumtPict->Image1->Graphic().isEmpty());
        dialogs->clear();
        if (c.tooLarge) {
            // The failure left Load before it named the file, so the close would not ask.
            plat::App::resetQuitRequest();  // had the program gone on, Save still would refuse
            frmLumtPict->Save1Click();
            EXPECT_EQ(dialogs->texts(), QStringList{fail});
        } else {
            dialogs->push("answer Yes");
            frmLumtPict->close();
            // Yes at the close question tries the save, which refuses the empty picture with the
            // save error, and the window still closes.
            EXPECT_EQ(dialogs->texts(), (QStringList{"Do you wish to save changes?", fail}));
            EXPECT_FALSE(frmLumtPict->isVisible());
        }
        // In every case, the member's file keeps its original bytes.
        EXPECT_EQ(env->readFile(host("Church/Data/Picture/m12.jpg")), member);
    }
    // A picture put in afterwards is saved again.
    DestroyForms();
    CreateForms();
    write("In/cut.jpg", cut);
    start("Smith", kTarget);
    dialogs->push("file C:\\In\\cut.jpg");
    frmLumtPict->Load1Click();
    QGuiApplication::clipboard()->setImage(twoColours(64, 48));
    // Pasting gives the window a real picture again, so a save after the failed load writes 64x48.
    frmLumtPict->CopyFromClipBoard1Click();
    dialogs->clear();
    frmLumtPict->Save1Click();
    EXPECT_TRUE(dialogs->texts().isEmpty());
    EXPECT_EQ(jpegSize("Church/Data/Picture/m12.jpg"), QSize(64, 48));
}

TEST_F(DeskWindow, DeleteAsksThenClearsAndRemovesTheTarget)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    start("Smith", kTarget);
    dialogs->push("answer No");
    frmLumtPict->Delete1Click();
    EXPECT_TRUE(QFile::exists(host("Church/Data/Picture/m12.jpg")));
    EXPECT_FALSE(frmLumtPict->Image1->Graphic().isEmpty());
    dialogs->push("answer Yes");
    frmLumtPict->Delete1Click();
    // Both clicks ask the same question; only Yes deletes.
    EXPECT_EQ(dialogs->texts(), QStringList(2, "Are you sure you wish to Delete this Image?"));
    EXPECT_FALSE(QFile::exists(host("Church/Data/Picture/m12.jpg")));
    EXPECT_TRUE(frmLumtPict->Image1->Graphic().isEmpty());
    // Delete clears the graphic but keeps the displayed size, and the picture counts as unchanged.
    EXPECT_EQ(displayed(), QSize(200, 100));
    EXPECT_FALSE(changed());
}

TEST_F(DeskWindow, ClipboardPasteAndCopy)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    start("Smith", kTarget);
    frmScale->SpinWidth->SetValue(11);
    QGuiApplication::clipboard()->setImage(twoColours(64, 48));
    frmLumtPict->CopyFromClipBoard1Click();
    EXPECT_EQ(displayed(), QSize(64, 48));
    EXPECT_TRUE(frmLumtPict->Image1->Stretch());
    EXPECT_FALSE(changed());
    EXPECT_EQ(frmScale->SpinWidth->Value(), 11);        // the spins do not follow a paste

    QGuiApplication::clipboard()->clear();
    // Copy to clipboard puts an image there, so pasting plain text next shows the paste failure.
    frmLumtPict->CopytoClipboard1Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    QGuiApplication::clipboard()->setText("words");
    frmLumtPict->CopyFromClipBoard1Click();
    EXPECT_EQ(dialogs->texts(), QStringList{"Unable to copy image from clipboard"});

    // An icon cannot go to the clipboard.
    write("In/i.ico", encoded(twoColours(32, 32), "ico"));
    dialogs->push("file C:\\In\\i.ico");
    frmLumtPict->Load1Click();
    dialogs->clear();
    frmLumtPict->CopytoClipboard1Click();
    // An icon loads and shows, but copying it to the clipboard fails with its own message.
    EXPECT_EQ(dialogs->texts(), QStringList{"Unable to copy image to clipboard"});
}

// The close question against a changed and an unchanged picture.
TEST_F(DeskWindow, CloseQuestionMatrix)
{
    struct Case {
        const char* name;
        bool changedPicture;
        const char* answer;
        bool asked, closes, saved;
    };
    // Only a changed picture (LoadedFile differing from the target, here after a Load) brings the
    // question. Cancel keeps the window open with the loaded 40x30 picture, Yes saves to the
    // target, and No closes without writing.
    const Case cases[] = {
        {"unchanged", false, nullptr, false, true, false},
        {"changed, Yes", true, "answer Yes", true, true, true},
        {"changed, No", true, "answer No", true, true, false},
        {"changed, Cancel", true, "answer Cancel", true, false, false},
    };
    writeJpeg("In/a.jpg", 40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyForms();
        CreateForms();
        // The target is removed, so the saved column shows exactly whether the close wrote it.
        QFile::remove(host("Church/Data/Picture/m12.jpg"));
        writeQel("x", kTarget);
        start("x", kTarget);
        if (c.changedPicture) {
            dialogs->push("file C:\\In\\a.jpg");
            frmLumtPict->Load1Click();
        }
        frmLumtPict->show();
        dialogs->clear();
        if (c.answer)
            dialogs->push(c.answer);
        frmLumtPict->close();
        EXPECT_EQ(dialogs->texts(), c.asked ? QStringList{"Do you wish to save changes?"} : QStringList());
        EXPECT_EQ(frmLumtPict->isVisible(), !c.closes);
        EXPECT_EQ(QFile::exists(host("Church/Data/Picture/m12.jpg")), c.saved);
        if (!c.closes) {
            EXPECT_EQ(displayed(), QSize(40, 30));
        }
        frmLumtPict->hide();
        // Each case ends hidden, with the quit flag cleared, so the next rebuild starts clean.
        plat::App::resetQuitRequest();
    }
}

TEST_F(DeskWindow, UncaughtFailureShowsItsBoxAndEndsTheProgram)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 200, 100);
    start("Smith", kTarget);
    dialogs->push("answer Yes");
    frmLumtPict->Delete1Click();
    dialogs->clear();
    // "Reload @ 100%" of a file that is gone: the error handler shows it and asks to end.
    plat::guarded([] { frmScale->b_100Click(); });
    ASSERT_EQ(dialogs->shown().size(), 1);
    // The error box names the missing file.
    EXPECT_TRUE(dialogs->shown()[0].text.contains("m12.jpg"));
    EXPECT_TRUE(plat::App::quitRequested());
    // A silent abort reaches no one.
    plat::App::resetQuitRequest();
    dialogs->clear();
    plat::guarded([] { throw plat::Abort(); });
    EXPECT_TRUE(dialogs->shown().isEmpty());
    EXPECT_FALSE(plat::App::quitRequested());
}

} // namespace
