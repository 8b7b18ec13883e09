#include "synodpas.h"

#include <plat/gui/app.h>
#include <plat/core/delphi.h>
#include <plat/gui/dialogs.h>
#include <plat/core/ini.h>
#include "workunit.h"
#include <plat/core/wintext.h>
#include <suite/quotecomma.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyleOptionFrame>
#include <QValidator>

#include <functional>
#include <span>

namespace {

const QString kIniFile = QStringLiteral(".\\qel.ini");
const QString kSection = QStringLiteral("General");
const int kRestWidth = 564;
const int kRestHeight = 133;

// maxLength of the status line limits typing only: the program's own texts show whole.
class TypingLimit : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return input.size() > 256 ? Invalid : Acceptable;
    }
};

// The status line's style: the application's, with the edit box's frame drawn from a picture
// made once. A batch repaints the status line for every row, and drawing the frame's rounded
// outline costs several times the text.
class StatusLineStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_FrameLineEdit || !frame) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatio();
        const QString key = QStringLiteral("rostersync-status-frame-%1x%2-%3-%4-%5")
                                .arg(frame->rect.width())
                                .arg(frame->rect.height())
                                .arg(uint(frame->state))
                                .arg(frame->palette.cacheKey())
                                .arg(ratio);
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            picture = QPixmap(frame->rect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QStyleOptionFrame atOrigin(*frame);
            atOrigin.rect.moveTo(0, 0);
            QPainter p(&picture);
            QProxyStyle::drawPrimitive(element, &atOrigin, &p, widget);
            p.end();
            QPixmapCache::insert(key, picture);
        }
        painter->drawPixmap(frame->rect.topLeft(), picture);
    }
};

QFont fontOfHeight(int pixels)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(pixels);
    return f;
}

QString readKey(const plat::IniFile& ini, const char* key, const QString& def = QString())
{
    return ini.readString(kSection, QString::fromLatin1(key), def);
}

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Voting code of the batch file: "1" and "3" name a kind of voting member; anything else is none.
QString VotingMember(const QString& code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("Active Clergy/AiM");
    if (code == QLatin1String("3"))
        return QStringLiteral("Lay voting member");
    return QString();
}

// Fills the values of one record kind's settings keys.
void ReadKeys(const plat::IniFile& ini, std::span<const RecordColumn> columns, TRecordValues& rec)
{
    for (const RecordColumn& c : columns)
        if (c.key)
            rec.*c.field = readKey(ini, c.key);
}

// The INSERT statement of the path without a live result: the key clause, a clause for every
// other value that is not empty, and internet_modified '0'. `shown` has the values in place, as
// the status line shows it; `sql` is sent with the values bound.
struct InsertStatement {
    QString shown;
    QString sql;
    QList<std::pair<QString, QString>> values;  // column, text
};

InsertStatement BuildInsert(const QString& table, std::span<const RecordColumn> columns, const TRecordValues& rec)
{
    InsertStatement ins;
    ins.shown = ins.sql = QStringLiteral("Insert INTO ") + table + QStringLiteral(" SET");
    bool keyClause = true;
    for (const RecordColumn& c : columns) {
        const QString& value = rec.*c.field;
        if (!c.column || (!keyClause && value.isEmpty()))
            continue;
        const QString column = QLatin1String(c.column);
        const QChar lead = keyClause ? u' ' : u',';
        ins.shown += lead + column + QStringLiteral("='") + value + QLatin1Char('\'');
        ins.sql += lead + column + QStringLiteral("=?");
        ins.values.append({column, value});
        keyClause = false;
    }
    ins.shown += QStringLiteral(",internet_modified='0'");
    ins.sql += QStringLiteral(",internet_modified='0'");
    return ins;
}

// The statement's values as their columns store them, by the field rules of the edit path: text
// cut to the column, '' to NULL in a numeric column, and a failure (thrown) for text that is no
// number. A column the table lacks, or a table that cannot be described (no connection), gets the
// text as it is, and the server decides.
QVariantList BoundValues(plat::db::SqlDatabase* db, const QString& table, const InsertStatement& ins)
{
    const plat::db::SqlTableInfo* info = nullptr;
    try {
        info = &db->tableInfo(table);
    } catch (const std::exception&) {
    }
    QVariantList params;
    for (const auto& [column, text] : ins.values) {
        const plat::db::SqlColumn* c = info ? info->column(column) : nullptr;
        params.append(c ? c->fromText(text) : QVariant(text));
    }
    return params;
}

// Edit, set and post the row the lookup found; each step that fails shows its own message
// (single mode) and the next step still runs.
void UpdateFoundRow(plat::db::SqlQuery* query, std::span<const RecordColumn> columns, const TRecordValues& rec,
                    const std::function<void(const char*)>& message, const char* postFailed)
{
    try {
        query->edit();
    } catch (const std::exception&) {
        message("Error executing Edit command");
    }
    try {
        for (const RecordColumn& c : columns)
            if (c.column && c.editPath)
                query->setValue(QLatin1String(c.column), rec.*c.field);
        query->setValue(QStringLiteral("internet_modified"), QStringLiteral("0"));
    } catch (const std::exception&) {
        message("Error setting new value");
    }
    try {
        query->post();
    } catch (const std::exception&) {
        message(postFailed);
    }
}

} // namespace

void MessageBeep()
{
    QApplication::beep();
}

TWexoWeb::TWexoWeb(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WexoWeb"));
    setWindowTitle(QStringLiteral("WexoWeb"));
    setFont(fontOfHeight(11));
    setGeometry(89, 33, 564, 140);

    b_Disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    b_Disconnect->setObjectName(QStringLiteral("b_Disconnect"));
    b_Disconnect->setGeometry(216, 64, 91, 25);

    Label1 = new QLabel(QStringLiteral("Status"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(fontOfHeight(19));
    Label1->setGeometry(240, 8, 70, 25);

    Edit1 = new QLineEdit(QStringLiteral("Edit1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    {
        // The status line changes at every row of a batch: plain text needs no shaping pass.
        QFont f = fontOfHeight(13);
        f.setStyleStrategy(QFont::PreferNoShaping);
        Edit1->setFont(f);
    }
    Edit1->setGeometry(40, 32, 473, 24);
    Edit1->setValidator(new TypingLimit(Edit1));
    auto* statusStyle = new StatusLineStyle;
    statusStyle->setParent(this);
    Edit1->setStyle(statusStyle);
    setTabOrder(b_Disconnect, Edit1);

    SQLDatabase = new plat::db::SqlDatabase;
    SQLDatabase->setAliasName(QStringLiteral("WexoSql"));
    SQLDatabase->setDatabaseName(QStringLiteral("MySqlWeb"));
    SQLDatabase->setLoginPrompt(false);
    Query1 = new plat::db::SqlQuery(SQLDatabase);
    Query1->setRequestLive(true);

    plat::onEvent(b_Disconnect, &QPushButton::clicked, this, [this] { b_DisconnectClick(); });
    FormCreate();
}

TWexoWeb::~TWexoWeb()
{
    delete Query1;
    delete SQLDatabase;
}

void TWexoWeb::FormCreate()
{
    Ready = true;
}

void TWexoWeb::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() == event->oldSize())
        return;
    // An X server confirms the sizes the window gives itself some time after the call (Windows
    // does so during it, while Ready is off), each in turn, and at start it may first report the
    // size the window was created with. None of these is a resize of the host's: the host only
    // ever moves the window away from its resting size, and only once the window system has it
    // there, so every confirmation of the cycle's own sizes comes before the host's next resize.
    if (event->spontaneous()) {
        const qsizetype own = OwnSizes.indexOf(event->size());
        if (own >= 0) {
            OwnSizes.remove(0, own + 1);
            return;
        }
        if (event->size() == QSize(kRestWidth, kRestHeight))
            return;
    }
    plat::guarded([this] { FormResize(); });
}

void TWexoWeb::FormResize()
{
    if (Ready) {
        // A resize while an action runs (a message box is open) is dropped: the host starts the
        // next action only after "none", and the cycle's end puts the size back anyway.
        if (InCycle)
            return;
        InCycle = true;
        struct Leave {
            bool& flag;
            ~Leave() { flag = false; }
        } leave{InCycle};

        raise();
        ReadSqlAction();
        const int underscore = SqlAction.indexOf(QLatin1Char('_'));
        const QString prefix = underscore < 0 ? SqlAction : SqlAction.left(underscore);
        if (prefix == QLatin1String("assembly"))
            ReadAssemblyParams();
        else
            ReadChurchParams();
        if (!Connected && SqlAction != QLatin1String("disconnect"))
            ConnectRemoteDatabase();

        const QString& a = SqlAction;
        if (a == QLatin1String("assembly_single"))
            AddModifyAssemblyMember();
        else if (a == QLatin1String("assembly_multiple"))
            ImportAssemblyFile();
        else if (a == QLatin1String("assembly_delete_single"))
            DeleteAssemblyMember();
        else if (a == QLatin1String("assembly_delete_multiple"))
            DeleteAllAssembly();
        else if (a == QLatin1String("assembly_changes_download"))
            DownloadAssemblyChanges(this);
        else if (a == QLatin1String("church_single"))
            AddModifyChurch();
        else if (a == QLatin1String("church_multiple"))
            ImportChurchFile();
        else if (a == QLatin1String("church_delete_single"))
            DeleteChurch();
        else if (a == QLatin1String("church_delete_multiple"))
            DeleteAllChurches();
        else if (a == QLatin1String("church_changes_download"))
            DownloadChurchChanges(this);
        else if (a == QLatin1String("disconnect"))
            TerminateProgram();
        else
            plat::showMessage(QStringLiteral("Sql Action code is undefined - ") + a);

        SetStatus(QStringLiteral("SQL Process Complete - Waiting for next process"));
        InCycle = false;
        RestoreWindowSize();
    }
    ClearSqlAction();
    lower();
}

void TWexoWeb::b_DisconnectClick()
{
    TerminateProgram();
}

void TWexoWeb::SetStatus(const QString& text)
{
    if (Edit1->text() != text)
        Edit1->setText(text);
    Edit1->setCursorPosition(0);
    Repaint();
}

// Paints the status line at once when its text changed since the last such paint: it is all
// that a cycle changes in the window; anything else the message loop paints.
void TWexoWeb::Repaint()
{
    if (isVisible() && Edit1->text() != PaintedStatus) {
        PaintedStatus = Edit1->text();
        Edit1->repaint();
    }
}

void TWexoWeb::ReadSqlAction()
{
    SetStatus(QStringLiteral("Reading in Parameters"));
    const plat::IniFile ini(kIniFile);
    SqlAction = readKey(ini, "Sql_Action", QStringLiteral("none"));
}

void TWexoWeb::ReadAssemblyParams()
{
    SetStatus(QStringLiteral("Reading in Parameters"));
    const plat::IniFile ini(kIniFile);
    DatabaseValue = readKey(ini, "Database", QStringLiteral("WexoSql"));
    TableValue = readKey(ini, "Table", QStringLiteral("assembly"));
    ReadKeys(ini, AssemblyColumns, Rec);
}

void TWexoWeb::ReadChurchParams()
{
    SetStatus(QStringLiteral("Reading in Parameters"));
    const plat::IniFile ini(kIniFile);
    DatabaseValue = readKey(ini, "Database", QStringLiteral("WexoSql"));
    ReadKeys(ini, ChurchColumns, Rec);
}

void TWexoWeb::ConnectRemoteDatabase()
{
    SetStatus(QStringLiteral("Connect to Lumetra SQL Server"));
    try {
        Query1->close();
        SQLDatabase->close();
        SQLDatabase->setAliasName(DatabaseValue);
        SQLDatabase->setLoginPrompt(false);
        SQLDatabase->setKeepConnection(true);
        SQLDatabase->setDatabaseName(QStringLiteral("MySqlWeb"));
        SQLDatabase->open();
        Connected = true;
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("Error connecting to database"));
        Connected = false;
    }
}

void TWexoWeb::ClearSqlAction()
{
    SetStatus(QStringLiteral("Clearing Sql Action"));
    plat::IniFile ini(kIniFile);
    ini.writeString(kSection, QStringLiteral("Sql_Action"), QStringLiteral("none"));
}

void TWexoWeb::RestoreWindowSize()
{
    Ready = false;
    OwnSizes.clear();
    for (const QSize own : {QSize(kRestWidth, height()), QSize(kRestWidth, kRestHeight)}) {
        if (size() != own) {
            resize(own);
            OwnSizes.append(own);
        }
    }
    Ready = true;
}

void TWexoWeb::TerminateProgram()
{
    plat::App::requestQuit();
}

void TWexoWeb::ResetQuery()
{
    Query1->close();
    Query1->clearSql();
    Query1->setDatabase(SQLDatabase);
    Query1->setRequestLive(true);
}

// ---- deletes -------------------------------------------------------------------------------

void TWexoWeb::RunDelete(const QString& status, const QString& sql, const QVariantList& params)
{
    try {
        SetStatus(status);
        Repaint();
        Query1->close();
        Query1->setSql(sql, params);
        try {
            Query1->execSql();
        } catch (const std::exception&) {
            MessageBeep();
            plat::showMessage(QStringLiteral("Error Deleting Records"));
        }
    } catch (const std::exception&) {
        MessageBeep();
        plat::showMessage(QStringLiteral("An Unknown Error occurred"));
    }
}

void TWexoWeb::DeleteAssemblyMember()
{
    RunDelete(QStringLiteral("Deleting Single Assembly Member"),
              QStringLiteral("Delete from assembly where id_people = ?"), {Rec.id_people});
}

void TWexoWeb::DeleteAllAssembly()
{
    RunDelete(QStringLiteral("Deleting Multiple Records"), QStringLiteral("Delete from assembly"), {});
}

void TWexoWeb::DeleteChurch()
{
    RunDelete(QStringLiteral("Deleting Single Church Record"),
              QStringLiteral("Delete from churches where id_church = ?"), {Rec.id_church});
}

void TWexoWeb::DeleteAllChurches()
{
    DeleteAllAssembly();
    RunDelete(QStringLiteral("Deleting Multiple Records"), QStringLiteral("Delete from churches"), {});
}

// ---- upserts -------------------------------------------------------------------------------

// An upsert that failed outside its own steps: the connection message and a fresh query; a
// failure there too is unknown.
void TWexoWeb::UpsertFailed(bool single)
{
    try {
        if (single)
            plat::showMessage(QStringLiteral("Error in Database Connection Process"));
        ResetQuery();
    } catch (...) {
        if (single) {
            MessageBeep();
            plat::showMessage(QStringLiteral("An Unknown Error occurred"));
        }
    }
}

void TWexoWeb::AddModifyAssemblyMember()
{
    const bool single = SqlAction == QLatin1String("assembly_single");
    auto message = [single](const char* text) {
        if (single)
            plat::showMessage(QString::fromLatin1(text));
    };
    try {
        const QString status = QStringLiteral("Adding/Modifying Assembly:  ") + Rec.last_name_member +
                               QStringLiteral(", ") + Rec.first_name_member;
        SetStatus(status);
        Repaint();

        // The key is compared as text; an empty key, or an id_people_auto that is not a plain
        // number, would have been an SQL error: that counts as a failed lookup.
        const bool byAuto = Rec.id_people_auto > QLatin1String("0");
        const QString key = byAuto ? Rec.id_people_auto : Rec.id_people;
        Query1->close();
        Query1->setSql(byAuto ? QStringLiteral("Select * from assembly where id_people_auto = ?")
                              : QStringLiteral("Select * from assembly where id_people = ?"),
                       {key});
        bool opened = false;
        if (!key.isEmpty() && (!byAuto || allDigits(key))) {
            try {
                Query1->open();
                opened = true;
            } catch (const std::exception&) {
            }
        }

        if (opened && Query1->canModify()) {
            SetStatus(status);
            Repaint();
            UpdateFoundRow(Query1, AssemblyColumns, Rec, message, "Error posting new value");
        } else {
            SetStatus(status);
            Repaint();
            Query1->close();
            const QString table = QStringLiteral("assembly");
            const InsertStatement ins = BuildInsert(table, AssemblyColumns, Rec);
            Query1->clearSql();
            SetStatus(ins.shown);
            Repaint();
            try {
                Query1->setSql(ins.sql, BoundValues(SQLDatabase, table, ins));
                Query1->execSql();
            } catch (const std::exception&) {
                message("Error Inserting New Record");
            }
        }
    } catch (...) {
        UpsertFailed(single);
    }
}

void TWexoWeb::AddModifyChurch()
{
    const bool single = SqlAction == QLatin1String("church_single");
    auto message = [single](const char* text) {
        if (single)
            plat::showMessage(QString::fromLatin1(text));
    };
    try {
        Repaint();
        const QString status = QStringLiteral("Adding/Modifying Church:  ") + Rec.church_name +
                               QStringLiteral(" - ") + Rec.city;
        SetStatus(status);

        Query1->close();
        Query1->setSql(QStringLiteral("Select * from churches where id_church = ?"), {Rec.id_church});
        bool opened = false;
        if (!Rec.id_church.isEmpty()) {
            try {
                Query1->open();
                opened = true;
            } catch (const std::exception&) {
            }
        }

        if (opened && Query1->canModify()) {
            Repaint();
            SetStatus(status);
            UpdateFoundRow(Query1, ChurchColumns, Rec, message, "Error posting new value or Record did not change");
        } else {
            Repaint();
            SetStatus(status);
            Query1->close();
            // The church's statement is not shown: the status line keeps the church.
            const QString table = QStringLiteral("churches");
            const InsertStatement ins = BuildInsert(table, ChurchColumns, Rec);
            Query1->clearSql();
            try {
                Query1->setSql(ins.sql, BoundValues(SQLDatabase, table, ins));
                Query1->execSql();
            } catch (const std::exception&) {
                message("Error Inserting New Record");
            }
        }
    } catch (...) {
        UpsertFailed(single);
    }
}

// ---- batch files ---------------------------------------------------------------------------

void TWexoWeb::ReadAssemblyLine(const QString& line)
{
    const QStringList f = suite::readQuoteComma(line, 20, suite::kRosterBatch);
    Rec.id_church = f[0];
    Rec.envlpe_salutation = f[1];
    Rec.addr_ln1 = f[2];
    Rec.city = f[3];
    Rec.state = f[4];
    Rec.zip_code = f[5];
    Rec.phone = f[6];
    Rec.conference = f[7];
    Rec.voting_member = VotingMember(f[8]);
    Rec.amount_owed = f[9];
    Rec.amount_paid = f[10];
    Rec.email_addr = f[11];
    Rec.id_people = f[12];
    Rec.first_name_member = f[13];
    Rec.last_name_member = f[14];
    Rec.middle_name = f[15];
    Rec.gender = f[16];
    Rec.id_people_auto = f[17];
    Rec.titled = f[18];
    Rec.addr_ln2 = f[19];
}

void TWexoWeb::ReadChurchLine(const QString& line)
{
    const QStringList f = suite::readQuoteComma(line, 13, suite::kRosterBatch);
    Rec.id_church = f[0];
    Rec.id_synod = f[1];
    Rec.church_name = f[2];
    Rec.addr_ln1 = f[3];
    Rec.addr_ln2 = f[4];
    Rec.city = f[5];
    SetStatus(QStringLiteral("Adding/Modifying Church:  ") + Rec.church_name + QStringLiteral(" - ") + Rec.city);
    Rec.state = f[6];
    Rec.zip_code = f[7];
    Rec.phone = f[8];
    Rec.delegates = f[9];
    Rec.synod_number = f[10];
    Rec.email_addr = f[11];
    Rec.roru_nbr = f[12];
}

void TWexoWeb::ImportAssemblyFile()
{
    const QStringList lines = plat::loadLines(QStringLiteral(".\\_assembly.txt"));
    for (const QString& line : lines) {
        ReadAssemblyLine(line);
        AddModifyAssemblyMember();
    }
}

void TWexoWeb::ImportChurchFile()
{
    const QStringList lines = plat::loadLines(QStringLiteral(".\\_churches.txt"));
    for (const QString& line : lines) {
        ReadChurchLine(line);
        AddModifyChurch();
    }
}
