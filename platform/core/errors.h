#pragma once
// Exception types shared by the platform stand-ins and the programs.
// Every failure carries the text a user is shown (the standard error box shows what()).
#include <QString>
#include <stdexcept>

namespace plat {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), msg_(message) {}
    const QString& message() const { return msg_; }

private:
    QString msg_;
};

// A text that is not a number ("'x' is not a valid integer value") or a blank value read as one.
class ConvertError : public Error {
public:
    using Error::Error;
};

// File system failures: missing file, read-only file, unmapped drive or share.
class FileError : public Error {
public:
    using Error::Error;
};

// Silent abort: cancels the running operation; no error box shows it.
// At start-up it ends the program as an aborted operation.
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

} // namespace plat
