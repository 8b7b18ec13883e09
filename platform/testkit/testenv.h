#pragma once
// A temporary platform for one test: a scratch folder holding drive C: (and any other drives the
// test adds), a configuration folder with platform.ini and engine.ini, and LUMETRA_CONFIG_DIR
// pointing at it. The destructor removes everything and restores the environment.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

namespace plat::test {

// Asks `condition` every few milliseconds until it holds or `timeoutMs` has passed; whether it
// held. A test waits this way for what it expects to happen, never for a fixed time.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    QString root() const;                       // host folder of the whole scratch area
    QString drive(QChar letter) const;          // host folder of a drive (created on demand)
    QString configDir() const;
    // Adds a line to platform.ini under a section and reloads the configuration.
    void setConfig(const QString& section, const QString& key, const QString& value);
    // Writes a host file (folders created), bytes as given.
    void writeFile(const QString& hostPath, const QByteArray& bytes) const;
    QByteArray readFile(const QString& hostPath) const;

private:
    QTemporaryDir dir_;
    QByteArray oldConfigDir_;
    bool hadConfigDir_ = false;
};

} // namespace plat::test

// GoogleTest prints QString and QStringList values as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
