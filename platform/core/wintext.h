#pragma once
// Windows-1252 text and line reading like the original string list.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat {

QString fromAnsi(const QByteArray& bytes);   // Windows-1252 -> QString
QByteArray toAnsi(const QString& text);      // characters outside Windows-1252 become "?"

// CR LF, a lone CR and a lone LF each end a line; a final line break adds no empty line.
QStringList splitLines(const QString& text);
// Reads a whole Windows-1252 text file into lines. Throws FileError ("Cannot open file <name>",
// the name as given) when it cannot be read.
QStringList loadLines(const QString& winPath);
// Writes the lines, each followed by CR LF, through a temporary file and a rename. Throws
// FileError ("Cannot create file <name>") on failure, also for a read-only file.
void saveLines(const QString& winPath, const QStringList& lines);
// Writes bytes whole through a staged file (plat/core/staging.h: nothing half-written on failure
// or after a crash); keeps the file's permissions. Throws FileError with the reason ("Access is denied." for a
// read-only file).
void saveFileAtomic(const QString& hostPath, const QByteArray& bytes);

} // namespace plat
