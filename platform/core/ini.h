#pragma once
// Settings files with the Windows profile semantics (not QSettings):
// section and key names match without regard to case, first occurrence wins; values are trimmed
// and one pair of surrounding quotes is stripped; ";" starts a comment only at a line's start;
// a write changes one line in place and keeps every other byte, a new key goes at the end of its
// section, a new section at the end of the file; a missing file is created, a missing folder is
// not (the write fails). Text is Windows-1252 on disk. Every call reads the file afresh, as the
// profile API does, and every write goes through a temporary file and a rename.
#include <QList>
#include <QString>
#include <QStringList>

namespace plat {

class IniFile {
public:
    // A Windows-form file name; a name without a folder lies in the Windows folder (lum.ini).
    // A path starting with "/" is a host path.
    explicit IniFile(const QString& fileName);

    QString fileName() const { return fileName_; }
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Delphi rules: a value that is not a whole number gives the default; ReadBool is integer <> 0.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Throws FileError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" / "0"
    // Several keys in one write of the file: the same bytes as writeString for each in turn.
    struct Entry {
        QString section, key, value;
    };
    void writeStrings(const QList<Entry>& entries);
    // The bytes of a new file after writeStrings(entries).
    static QByteArray newFileText(const QList<Entry>& entries);
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const;  // key names
    QStringList readSections() const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

private:
    QString fileName_;
};

} // namespace plat
