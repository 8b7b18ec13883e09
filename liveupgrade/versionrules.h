#pragma once
// The rules the updater applies to the texts of the version information file: the version
// compare, the generation of a version, and the file lists.
#include <QString>
#include <QStringList>

// True when `a` sorts after `b` as text: character codes (Windows-1252) compared from the left,
// the first difference decides, and of two texts where one begins with the other the longer is
// greater. So "902" > "900" but "1000" < "999".
bool VersionGreater(const QString& a, const QString& b);

// The generation of a version: the text without its characters 2 to 11 ("805" -> "8",
// "12345678901234" -> "1234"). Two versions of one generation can be updated online.
QString VersionGeneration(const QString& version);

// A file list of the version file split at every comma, each piece unchanged (blanks and letter
// case kept); a comma at the end adds no piece, so "a,b," gives "a" and "b". Empty pieces (from
// ",a" or "a,,b") are kept here; they name no file.
QStringList SplitFileList(const QString& list);
