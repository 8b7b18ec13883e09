#pragma once
// Reading a zip archive on its own: open it, list its entries, extract one entry to a file.
// This is the one way the suite reads archives (the component's extract call uses the same
// code). A one-file archive is read through libzip; the last part of a multi-disk set whose
// other parts lie beside it (name.z01, name.z02, ...) is read by our own reader.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace plat {
class StagedFile;
}

namespace plat::zip {

class ArchiveSource;

struct EntryInfo {
    QString name;            // as stored, folders included ("/" separated)
    qint64 size = 0;         // uncompressed
    qint64 compressedSize = 0;
    quint32 crc = 0;
    QDateTime modified;
    bool isFolder = false;   // a folder entry (name ends with "/")
};

class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive at a Windows path. Returns a result code: Success, NoZipFile (missing)
    // or CorruptZip (not a zip archive, or damaged).
    int open(const QString& winPath);
    void close();
    bool isOpen() const;
    QList<EntryInfo> entries() const;
    // The first entry whose stored name equals `name` without regard to case; -1 when none.
    int find(const QString& name) const;
    // Extracts entry `index` to the Windows path `target`: staged beside it, checked against the
    // entry's CRC and size, given the entry's time and mode (entryMode in extraction.h), then put
    // in place over whatever file is there. The target's folder must exist. Returns Success,
    // CorruptZip (the entry fails its check; the target is left as it was) or CannotCreate.
    int extract(int index, const QString& target);
    // Like extract, but leaves the checked file staged in `staged`; putting it in place, or
    // discarding it, is the caller's (an install that replaces many files only once every one of
    // them is extracted). On failure nothing is left behind and `staged` is not open.
    int extractStaged(int index, const QString& target, plat::StagedFile& staged);

private:
    std::unique_ptr<ArchiveSource> source_;
};

} // namespace plat::zip
