#include <plat/core/wintext.h>

#include <plat/core/errors.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Code points of the bytes 0x80..0x9F. The five bytes Windows-1252 leaves undefined map to the
// C1 control with the same number, so every byte survives a round trip.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}

QString errnoText(int err)
{
    switch (err) {
    case ENOENT: return QStringLiteral("The system cannot find the file specified.");
    case ENOTDIR: return QStringLiteral("The system cannot find the path specified.");
    case EACCES:
    case EPERM:
    case EROFS: return QStringLiteral("Access is denied.");
    case EISDIR: return QStringLiteral("Access is denied.");
    case ENOSPC: return QStringLiteral("There is not enough space on the disk.");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

} // namespace

QString fromAnsi(const QByteArray& bytes)
{
    // Latin-1 but for 0x80..0x9F: Qt's Latin-1 conversion, then those bytes put right. Eight
    // bytes at a time are looked at: a byte of that range has its top bit set and the next two
    // clear.
    if (bytes.isEmpty())
        return QString(qsizetype(0), Qt::Uninitialized);
    QString out = QString::fromLatin1(bytes);
    const char* const s = bytes.constData();
    const qsizetype n = bytes.size();
    QChar* d = nullptr;
    for (qsizetype i = 0; i < n; i += 8) {
        if (n - i >= 8) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            if ((w & ~(w << 1) & ~(w << 2) & 0x8080808080808080ULL) == 0)
                continue;
        }
        for (qsizetype k = i; k < std::min(n, i + 8); ++k) {
            const unsigned char b = static_cast<unsigned char>(s[k]);
            if (b >= 0x80 && b < 0xA0) {
                if (!d)
                    d = out.data();
                d[k] = QChar(kHigh[b - 0x80]);
            }
        }
    }
    return out;
}

QByteArray toAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character outside the code page: one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out.append(encodeChar(c));
    }
    return out;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype start = 0;
    // The next LF and the next CR, each found by Qt's fast search and looked for again only once
    // passed.
    qsizetype lf = all.indexOf(QChar(u'\n'));
    qsizetype cr = all.indexOf(QChar(u'\r'));
    while (lf >= 0 || cr >= 0) {
        const qsizetype i = (cr < 0 || (lf >= 0 && lf < cr)) ? lf : cr;
        lines.append(text.mid(start, i - start));
        start = i + 1;
        if (i == cr && lf == i + 1)
            start = i + 2;  // CR LF
        if (lf >= 0 && lf < start)
            lf = all.indexOf(QChar(u'\n'), start);
        if (cr >= 0 && cr < start)
            cr = all.indexOf(QChar(u'\r'), start);
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList loadLines(const QString& winPath)
{
    const QString failure = QStringLiteral("Cannot open file ") + winPath;
    QString host;
    try {
        host = hostPath(winPath);
    } catch (const FileError&) {
        throw FileError(failure);
    }
    const QByteArray native = QFile::encodeName(host);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(failure);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(failure);
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw FileError(failure);
        }
        if (got == 0)
            break;
        bytes.append(buf, got);
    }
    ::close(fd);
    return splitLines(fromAnsi(bytes));
}

void saveLines(const QString& winPath, const QStringList& lines)
{
    QString text;
    for (const QString& l : lines) {
        text += l;
        text += QStringLiteral("\r\n");
    }
    try {
        saveFileAtomic(hostPath(winPath), toAnsi(text));
    } catch (const FileError&) {
        throw FileError(QStringLiteral("Cannot create file ") + winPath);
    }
}

// Throws FileError with the reason only; callers name the file in their own words.
void saveFileAtomic(const QString& hostPath, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(hostPath);
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileError(errnoText(EISDIR));
        // The read-only attribute: Windows refuses to overwrite such a file even for an admin.
        if ((st.st_mode & 0222) == 0)
            throw FileError(errnoText(EACCES));
        mode = st.st_mode & 07777;
    } else {
        mode = newFileMode();
    }
    StagedFile out;
    if (!out.open(hostPath, mode))
        throw FileError(errnoText(errno == ENOENT ? ENOTDIR : errno));
    if (!out.write(bytes.constData(), size_t(bytes.size())) || !out.commit())
        throw FileError(errnoText(errno));
}

} // namespace plat
