#pragma once
// Helpers of the zip component's tests: file fixtures in a scratch drive map, and the outside
// zip tools (Info-ZIP zip and unzip, 7-Zip) that judge our archives.
#include <plat/testkit/testenv.h>
#include <plat/zip/component.h>
#include <plat/zip/results.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace ziptest {

struct Outcome {
    int exitCode = -1;
    QString output;
};

inline Outcome run(const QString& program, const QStringList& args, const QString& cwd = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Text that compresses like a table file.
inline QByteArray tableBytes(int size, int seed)
{
    QByteArray b;
    b.reserve(size + 64);
    for (int i = seed; b.size() < size; ++i)
        b += "record " + QByteArray::number(i) + " member name street city " + QByteArray::number(i * 7 % 1000) + "\n";
    b.truncate(size);
    return b;
}

// Bytes that do not compress (like a JPEG picture).
inline QByteArray noiseBytes(int size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator g(seed);
    g.fillRange(reinterpret_cast<quint32*>(b.data()), size / 4);
    for (int i = size / 4 * 4; i < size; ++i)
        b[i] = char(g.generate());
    return b;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void setTime(const QString& path, const QDateTime& t)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(t, QFileDevice::FileModificationTime);
}

inline QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Everything in a folder, hidden files and folders included.
inline QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace ziptest
