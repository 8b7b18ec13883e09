/*
 * Wraps ftp::Client in the component's settings and events. Connect opens the connection and logs
 * in. Each command then goes through call, which keeps the reply in last_ and turns a failure into
 * the failure events before it rethrows. Texts cross the wire through toAnsi and fromAnsi.
 */
#include <plat/net/ftpclient.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QFile>

namespace plat {

FtpClient::FtpClient() : client_(std::make_unique<ftp::Client>()) {}

FtpClient::~FtpClient() = default;

// A ReplyError stores its reply in last_ first, so after a handled failure the caller reads the
// error reply; DoCommand then returns, say, a 550 text. A TransferError leaves last_ unchanged. A
// bare throw rethrows the original exception type.
template <class F>
void FtpClient::call(CmdType kind, F&& step)
{
    try {
        step();
        return;
    } catch (const ftp::ReplyError& e) {
        last_ = e.reply();
        if (e.code() >= 500 && e.code() <= 502 && OnUnSupportedFunction)
            OnUnSupportedFunction(kind);
        bool handled = false;
        if (OnFailure)
            OnFailure(handled, kind);
        if (!handled)
            throw;
    } catch (const net::TransferError&) {
        bool handled = false;
        if (OnFailure)
            OnFailure(handled, kind);
        if (!handled)
            throw;
    }
}

void FtpClient::Connect()
{
    try {
        client_->connect(toAnsi(Host), Port);
        if ((UserID.isEmpty() || Password.isEmpty()) && OnAuthenticationNeeded)
            OnAuthenticationNeeded();
        last_ = client_->login(toAnsi(UserID), toAnsi(Password));
    } catch (const ftp::ReplyError& e) {
        last_ = e.reply();
        // Every failure closes the connection before rethrowing, and no failure event runs, unlike
        // in call.
        client_->close();
        throw;
    } catch (...) {
        client_->close();
        throw;
    }
}

QString FtpClient::DoCommand(const QString& line)
{
    call(cmdDoCommand, [&] { last_ = client_->command(toAnsi(line)); });
    return fromAnsi(last_.text());
}

void FtpClient::ChangeDir(const QString& folder)
{
    call(cmdChangeDir, [&] { last_ = client_->command("CWD " + toAnsi(folder)); });
}

void FtpClient::MakeDirectory(const QString& folder)
{
    call(cmdMakeDir, [&] { last_ = client_->command("MKD " + toAnsi(folder)); });
}

QString FtpClient::CurrentDir()
{
    call(cmdCurrentDir, [&] { last_ = client_->command("PWD"); });
    return fromAnsi(last_.text());
}

void FtpClient::Upload(const QString& localFile, const QString& remoteName)
{
    QFile file(hostPath(localFile));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(localFile, file.errorString()));
    // The file stays open through the whole store, and its size is passed as the byte count.
    call(cmdUpload, [&] { last_ = client_->store(file, toAnsi(remoteName), file.size()); });
}

void FtpClient::Disconnect()
{
    try {
        const ftp::Reply r = client_->quit();
        // A reply with code 0 leaves the previous last reply in place.
        if (r.code)
            last_ = r;
    } catch (const ftp::ReplyError& e) {
        last_ = e.reply();
        throw;
    }
}

bool FtpClient::Connected() const
{
    return client_->isConnected();
}

} // namespace plat
