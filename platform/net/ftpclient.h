#pragma once
// The FTP client component that a program's window holds (the publisher): host, port and login
// settings, the calls a publishing job makes, and events that tell the program of a login that
// needs its user ID or password and of each failed call with the kind of that call. Transfers are
// active-mode and binary-safe, under the rules of ftp.h and net.h: while it waits the progress
// hook runs (in a GUI program it keeps the window alive). Texts are Windows-1252 on the wire;
// local file names are Windows paths.
//
// A failed call (a 4xx or 5xx reply, or a broken or silent exchange): for replies 500 to 502 the
// OnUnSupportedFunction event comes first, then OnFailure, both with the call's kind; unless
// OnFailure marks the failure handled, the call then throws the error, whose text is the
// server's reply (ftp::ReplyError) or the transfer's failure (net::TransferError).
#include <plat/net/ftp.h>

#include <QString>
#include <functional>
#include <memory>

namespace plat {

class FtpClient {
public:
    // Kinds of calls, as the failure events name them.
    enum CmdType {
        cmdChangeDir = 0, cmdMakeDir = 1, cmdDelete = 2, cmdRemoveDir = 3, cmdList = 4,
        cmdRename = 5, cmdUpRestore = 6, cmdDownRestore = 7, cmdDownload = 8, cmdUpload = 9,
        cmdAppend = 10, cmdReInit = 11, cmdAllocate = 12, cmdNList = 13, cmdDoCommand = 14,
        cmdCurrentDir = 15
    };

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    QString Host;
    int Port = 21;
    QString UserID;
    QString Password;
    // The server's listing format. Kept as a setting only: this client lists no folders.
    int Vendor = 0;

    // Called by Connect after the greeting when the user ID or the password is empty; the handler
    // may fill them in.
    std::function<void()> OnAuthenticationNeeded;
    // A failed call; set `handled` to true to go on without an error.
    std::function<void(bool& handled, CmdType kind)> OnFailure;
    // A failed call refused as not implemented (replies 500 to 502), before OnFailure.
    std::function<void(CmdType kind)> OnUnSupportedFunction;

    // Connects to Host:Port, reads the greeting and logs in (USER, and PASS when the server asks
    // for it). Any failure (name not resolved, no answer, not ready, login refused) throws, and
    // the connection is closed; no failure event comes.
    void Connect();
    // A command line of the caller's, e.g. "TYPE L 8" or "ALLO 100" (kind cmdDoCommand); returns
    // the reply text.
    QString DoCommand(const QString& line);
    void ChangeDir(const QString& folder);       // CWD (cmdChangeDir)
    void MakeDirectory(const QString& folder);   // MKD (cmdMakeDir)
    QString CurrentDir();                        // PWD (cmdCurrentDir): the reply text
    // Stores a local file under a remote name in the current remote folder (cmdUpload): PORT,
    // STOR, the file's bytes unchanged. A local file that cannot be opened throws FileError
    // before anything is sent, without a failure event.
    void Upload(const QString& localFile, const QString& remoteName);
    // QUIT; the connection is closed however that ends. A refusal or a lost reply throws
    // (no failure event). Without a connection it does nothing.
    void Disconnect();
    bool Connected() const;

    // The last complete reply (code 0 before any).
    const ftp::Reply& LastReply() const { return last_; }

private:
    template <class F>
    void call(CmdType kind, F&& step);

    std::unique_ptr<ftp::Client> client_;
    ftp::Reply last_;
};

} // namespace plat
