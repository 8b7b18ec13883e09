/*
 * Writes the rows flagged as changed in the remote churches or assembly table into a quote-comma
 * text file. Each public entry point builds a static ChangeExport that sets the status text,
 * query, file name, closing message and column order, and passes it to RunChangeExport.
 * RunChangeExport opens the query on the form's Query1, reads each row column by column, and only
 * at the end hands all lines to SaveChangeFile, which replaces the file in one step. Any error
 * that reaches the outer handler shows a connection message and resets the form's query.
 */
#include "workunit.h"

#include <plat/gui/dialogs.h>
#include "synodpas.h"
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <suite/quotecomma.h>

#include <QLineEdit>

namespace {

// Describes one export; the order of columns is the order of the fields in every written line.
struct ChangeExport {
    const char* status;
    const char* statement;
    const char* fileName;
    const char* closing;
    QStringList columns;
    QString integerColumn;   // taken as an integer and written in decimal digits
};

// Replaces the file whole: a failure never leaves half a file. Like the original, a file that
// cannot be deleted (read-only) cannot be rewritten either.
void SaveChangeFile(const QString& fileName, const QStringList& lines)
{
    // Deleting first and then testing again turns an undeletable file into a FileError before any
    // text is built; RunChangeExport's catch-all then shows its connection message.
    if (plat::fileExists(fileName))
        plat::deleteFile(fileName);
    if (plat::fileExists(fileName))
        throw plat::FileError(QStringLiteral("Cannot create file \"%1\". Access is denied").arg(fileName));
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    plat::saveFileAtomic(plat::hostPath(fileName), plat::toAnsi(text));
}

void RunChangeExport(TWexoWeb* form, const ChangeExport& spec)
{
    plat::db::SqlQuery* q = form->Query1;
    QStringList lines;
    try {
        form->Repaint();
        form->SetStatus(QString::fromLatin1(spec.status));
        q->close();
        q->setSql(QString::fromLatin1(spec.statement));
        bool opened = false;
        try {
            q->open();
            opened = true;
        } catch (const std::exception&) {
        }
        // If open throws or the result cannot be modified, the file is left untouched, yet the
        // closing message at the end still shows.
        if (opened && q->canModify()) {
            form->Repaint();
            q->first();
            while (!q->eof()) {
                try {
                    // A failed Edit shows a message for that row, and the row is still exported.
                    q->edit();
                } catch (const std::exception&) {
                    plat::showMessage(QStringLiteral("Error executing Edit command"));
                }
                QStringList values;
                for (const QString& column : spec.columns) {
                    try {
                        // On a failed read, the empty field keeps the line's field count equal to
                        // the column count.
                        values.append(column == spec.integerColumn ? QString::number(q->asInteger(column))
                                                                   : q->textValue(column));
                    } catch (const std::exception&) {
                        // NULL, a value that does not convert, a column the table lacks
                        values.append(QString());
                    }
                }
                lines.append(suite::writeQuoteComma(values));
                q->next();  // drops the edit: nothing is written back
            }
            SaveChangeFile(QString::fromLatin1(spec.fileName), lines);
        }
        q->close();
        plat::showMessage(QString::fromLatin1(spec.closing));
    } catch (...) {
        // If the message or ResetQuery throws in turn, a beep and a generic message follow; no
        // exception leaves the function.
        try {
            plat::showMessage(QStringLiteral("Error in Database Connection Process"));
            form->ResetQuery();
        } catch (...) {
            MessageBeep();
            plat::showMessage(QStringLiteral("An Unknown Error occurred"));
        }
    }
}

} // namespace

void DownloadChurchChanges(TWexoWeb* form)
{
    // No listed column matches the empty integerColumn, so every church field is read as text.
    static const ChangeExport spec{
        "Checking Church Changes:  ",
        "Select * from churches where internet_modified  = 1",
        ".\\_downch.txt",
        "Downloading of Changes Complete - Press Import Changed Churches",
        {"id_church", "id_synod", "church_name", "addr_ln1", "addr_ln2", "city", "state", "zip_code",
         "phone", "delegates", "email", "roru_nbr"},
        QString()};
    RunChangeExport(form, spec);
}

void DownloadAssemblyChanges(TWexoWeb* form)
{
    // A NULL or unconvertible id_people_auto leaves that field empty, like any other failed read.
    static const ChangeExport spec{
        "Checking Assembly Member Changes:  ",
        "Select * from assembly where internet_modified  = 1",
        ".\\_downas.txt",
        "Downloading of Changes Complete - Press Import New/Modified Assembly Members",
        {"id_church", "id_people", "id_people_auto", "envlpe_salutation", "addr_ln1", "addr_ln2", "city",
         "state", "zip_code", "phone", "email_addr", "special_needs", "conference", "voting_member",
         "amount_owed", "amount_paid", "first_name_member", "last_name_member", "middle_name", "titled",
         "gender"},
        QStringLiteral("id_people_auto")};
    RunChangeExport(form, spec);
}
