#pragma once
// TCP connections for the clients of our own (the FTP client), under the rules of net.h: every
// wait calls the progress hook at least every 25 ms, connects are bounded by the connect time-out,
// every other wait by the low-speed floor, and the loopback guard refuses other addresses.
// One Meter measures one exchange (a command and its reply, one upload); it must not outlive it,
// since the low-speed clock counts from the Meter's creation.
#include <plat/net/net.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <initializer_list>

namespace plat::net {

// The progress and the low-speed clock of one exchange.
class Meter {
public:
    // `own`: a hook for this exchange alone; empty: the hook set by setProgressHook.
    explicit Meter(ProgressHook own = {}, qint64 total = -1);
    void setTotal(qint64 total) { total_ = total; }
    qint64 total() const { return total_; }
    qint64 done() const { return done_; }
    // Bytes moved in either direction.
    void add(qint64 bytes);
    // Asks the hook; throws the aborted TransferError when it says stop.
    void tick();
    // tick(), then fails with the low-speed text when fewer than lowSpeedBytes moved in the last
    // lowSpeedSeconds (measured from the Meter's creation).
    void check();

private:
    friend class Socket;
    // From a wait loop: tick() or check(), at most every 20 ms however fast the data comes.
    void pulse(bool measureSpeed);

    ProgressHook own_;
    qint64 total_;
    qint64 done_ = 0;
    QElapsedTimer clock_;
    qint64 lastPulseMs_ = -1;
    SpeedFloor floor_;
};

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects to host:port (a name or an address) within the connect time-out. The loopback
    // guard refuses a name before resolving it and an address before connecting to it.
    static Socket connectTo(const QByteArray& host, int port, Meter& meter);
    // Listens on the local address of a connected socket, on a port the system chooses: the
    // data connection of an active-mode transfer, whose address the peer is told.
    static Socket listenBeside(const Socket& connected);
    // Waits within the connect time-out for a peer to connect to this listening socket.
    Socket accept(Meter& meter);

    // Waits until one of the sockets has something to read (data, the end of its stream, or a
    // peer connecting to a listener) and returns its index. Data already buffered by readLine
    // counts. Bounded by the low-speed limit.
    static int waitReadable(std::initializer_list<Socket*> sockets, Meter& meter);

    // Reads what has arrived, at most `max` bytes, waiting for at least one; empty at the end of
    // the stream.
    QByteArray readSome(qint64 max, Meter& meter);
    // Reads one line with its line break (LF or CR LF); at the end of the stream the rest, which
    // is empty when nothing is left.
    QByteArray readLine(Meter& meter);
    void writeAll(const QByteArray& bytes, Meter& meter);
    // Ends the sending direction (the peer reads the end of the stream), keeps reading.
    void shutdownWrite();
    void close();

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    // Local and peer address as text ("127.0.0.1") and port.
    QByteArray localAddress() const;
    int localPort() const;
    QByteArray peerAddress() const;
    int peerPort() const;

private:
    explicit Socket(int fd) : fd_(fd) {}
    // One read from the system into the buffer; false at the end of the stream.
    bool fill(Meter& meter);

    int fd_ = -1;
    QByteArray buffer_;
    bool atEnd_ = false;
};

} // namespace plat::net
