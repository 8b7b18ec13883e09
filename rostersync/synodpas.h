#pragma once
// The roster synchroniser's window. The host writes an action code and one record's values into
// Qel.ini and then changes the window's size; each resize runs one cycle: read the action and
// the values, connect once, carry out the action against the synod's SQL database, show each
// step in the status line, put the window back to 564 by 133, write "none" and step back.
#include "records.h"

#include <plat/db/sqldb.h>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class TWexoWeb : public QWidget {
    Q_OBJECT
public:
    explicit TWexoWeb(QWidget* parent = nullptr);
    ~TWexoWeb() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;          // the status line
    QPushButton* b_Disconnect = nullptr;
    plat::db::SqlDatabase* SQLDatabase = nullptr;
    plat::db::SqlQuery* Query1 = nullptr;

    // Program state; it lives for the whole run and nothing clears it between actions.
    QString SqlAction;
    bool Connected = false;
    bool Ready = false;
    QString DatabaseValue;   // alias of the remote database (key Database)
    QString TableValue;      // read with the assembly group; nothing depends on it
    TRecordValues Rec;

    void FormCreate();
    void FormResize();
    void b_DisconnectClick();

    void ReadSqlAction();
    void ReadAssemblyParams();
    void ReadChurchParams();
    void ConnectRemoteDatabase();
    void ClearSqlAction();
    void RestoreWindowSize();
    void TerminateProgram();

    void DeleteAssemblyMember();
    void DeleteAllAssembly();
    void DeleteChurch();
    void DeleteAllChurches();

    void AddModifyAssemblyMember();
    void AddModifyChurch();
    void ImportAssemblyFile();
    void ImportChurchFile();

    // Status line: the text shows at once, while the next step blocks.
    void SetStatus(const QString& text);
    void Repaint();
    // After a failure the query is reset to a clean state with the same settings.
    void ResetQuery();
    void UpsertFailed(bool single);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RunDelete(const QString& status, const QString& sql, const QVariantList& params);
    void ReadAssemblyLine(const QString& line);
    void ReadChurchLine(const QString& line);
    bool InCycle = false;
    QString PaintedStatus;
    // The sizes the window gave itself at the end of its last cycle, oldest first, that the
    // window system may still confirm.
    QList<QSize> OwnSizes;
};

// Default system beep (MessageBeep with 0).
void MessageBeep();
