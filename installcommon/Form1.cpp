/*
 * Builds the network-installation question dialog in code and handles its two answers. Yes runs
 * the file picker from the run's data folder, and each confirmed file goes to OpenDialog1CanClose.
 * That check either stores the file's folder and its parent as the data and base folders in the
 * shared StationState and ends the loop, or names the problem and reopens the picker in the picked
 * file's folder. No closes at once and changes nothing. Both answers end the dialog through
 * done(), so exec() returns mrYes or mrNo.
 */
#include <installcommon/Form1.h>

#include <plat/core/delphi.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/paint/icons.h>

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's modal results (the caller does not look at them).
constexpr int mrYes = 6;
constexpr int mrNo = 7;

QPushButton* pictureButton(const QString& name, const QString& text, plat::icons::Picture picture,
                           QWidget* parent)
{
    auto* b = new QPushButton(plat::icons::icon(picture), text, parent);
    b->setObjectName(name);
    // With auto-default off, a focused button does not become the one that Enter presses.
    b->setAutoDefault(false);
    b->setMinimumSize(89, 33);
    return b;
}

QLabel* wrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

TForm1::TForm1(InitChk::StationState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Network Installation?"));

    Label1 = new QLabel(QStringLiteral("Is this a Network Installation?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPixelSize(19);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);

    Yes = pictureButton(QStringLiteral("Yes"), QStringLiteral("Yes"), plat::icons::Picture::Yes, this);
    No = pictureButton(QStringLiteral("No"), QStringLiteral("No"), plat::icons::Picture::No, this);
    Label2 = wrappedLabel(QStringLiteral("Label2"),
                          QStringLiteral("Answer \"Yes\" if you have more than one computer networked "
                                         "together and you want them to share data."),
                          this);
    Label3 = wrappedLabel(QStringLiteral("Label3"),
                          QStringLiteral("Answer \"No\" if you have only one computer or this is the "
                                         "server on the network."),
                          this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(Label1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->addWidget(Yes, 0, 0, Qt::AlignHCenter);
    grid->addWidget(No, 0, 1, Qt::AlignHCenter);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Label3, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    layout->addLayout(grid, 1);

    // The size is fixed after the layout is built, so the equal column stretches split the fixed
    // width between the two answers. The position comes from the caller's profile.
    setFixedSize(349, 203);
    move(state_.profile.dialogPos);

    OpenDialog1.Title = QStringLiteral("Find SY0001.DAT Located on the Server");
    OpenDialog1.FileName = QStringLiteral("SY0001.DAT");
    // "*.*" matches every file, with or without an extension.
    OpenDialog1.Filter = QStringLiteral("Data Files (*.dat)|*.dat|All Files (*.*)|*.*");

    plat::onEvent(Yes, &QPushButton::clicked, this, [this] { YesClick(); });
    plat::onEvent(No, &QPushButton::clicked, this, [this] { NoClick(); });
}

void TForm1::YesClick()
{
    // The picker starts from the current data folder each time Yes is pressed.
    OpenDialog1.InitialDir = state_.DataFolder;
    // The picker's own answer does not matter: only a file that passed the check changed anything.
    RunPicker();
    done(mrYes);
}

void TForm1::NoClick()
{
    done(mrNo);
}

void TForm1::RunPicker()
{
    QString dir = OpenDialog1.InitialDir;
    // Each pass builds the picker options afresh, changing only the folder. The loop ends when the
    // user cancels or when a file passes the check. A rejected file restarts the picker in its own
    // folder.
    for (;;) {
        plat::FileDialogOptions o;
        o.caption = OpenDialog1.Title;
        o.initialDir = dir;
        o.fileName = OpenDialog1.FileName;
        o.filter = OpenDialog1.Filter;
        const std::optional<QString> chosen = plat::fileDialog(o);
        if (!chosen)
            return;
        const std::optional<QString> again = OpenDialog1CanClose(*chosen);
        if (!again)
            return;
        dir = *again;
    }
}

std::optional<QString> TForm1::OpenDialog1CanClose(const QString& fileName)
{
    plat::setWaitCursor(false);
    // A file whose attributes cannot be read (it went away after the pick) counts as read-only.
    const bool readable = plat::fileExists(fileName) || plat::directoryExists(fileName);
    const bool readOnly = !readable || plat::isReadOnly(fileName);
    // Example: "C:\Vavid\Data\SY0001.DAT" gives cut 14, folder "C:\Vavid\Data\" and name
    // "SY0001.DAT". A name with no backslash gives cut 0, an empty folder and the whole text as
    // the name.
    const qsizetype cut = fileName.lastIndexOf(u'\\') + 1;
    const QString folder = fileName.left(cut);
    const QString name = fileName.mid(cut);
    // The name is compared in upper case, so any letter case passes. The name is tested before the
    // read-only state, so a wrong file is reported as wrong even when it is also read-only.
    if (plat::UpperCase(name) != QLatin1String("SY0001.DAT")) {
        plat::showMessage(QStringLiteral("Incorrect file was selected. Need to select sy0001.dat or "
                                         "sy0001 if not showing extensions."));
        return folder;
    }
    if (readOnly) {
        plat::showMessage(QStringLiteral("This SY0001.Dat file is Read Only, Select a SY0001.DAT "
                                         "that is Read-Write capable."));
        return folder;
    }
    state_.DataFolder = folder;
    // The folder keeps its final backslash, which ParentDirectory drops first: "C:\Vavid\Data\"
    // gives base folder "C:\Vavid".
    state_.BaseFolder = InitChk::ParentDirectory(folder);
    return std::nullopt;
}
