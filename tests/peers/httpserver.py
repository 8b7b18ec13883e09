#!/usr/bin/python3
"""Loopback HTTP peer for the tests (standard library only).

Serves files of a fixture folder: a request for /name.php?query answers with the bytes of the
file "name.php" in the folder (query ignored), 404 page when there is none. A request in absolute
form ("GET http://host:port/path HTTP/1.0"), as a client sends it to a proxy, is answered the same
way from the same fixtures: nothing is ever forwarded anywhere.

Every raw request line is appended to the log file, one per line, as received.

Fault modes: a file "name.php.fault" beside the fixture lists one mode per line; the n-th request
for that name takes the n-th line, requests beyond the last take the last line. The file is read
at each request, so a test can change it while the server runs. Modes:
  ok            200 with the fixture (404 page when it is missing)
  404, 500, ... an error page with that status
  nolength      200 with the fixture, without Content-Length (the body ends with the connection)
  silent        read the request, never answer (until the client gives up)
  close         headers with the full Content-Length, half the body, then close
  stall         headers with the full Content-Length, half the body, then nothing more (the
                connection stays open until the client gives up)
  drop          close the connection without any reply
  drip SECONDS [BYTES]
                send the headers, then the body BYTES (default 1) at a time, one piece every
                SECONDS: "drip 1" trickles a byte a second, "drip 0.1 400" is a slow link of 4 KB
                a second
  delay SECONDS wait, then answer as ok

Usage: httpserver.py --root DIR --log FILE [--port-file FILE] [--port N]
The chosen port is printed on stdout and written to --port-file (through a rename).
"""
import http.client
import os
import socket
import socketserver
import sys
import threading
import time

import peerstart

NOT_FOUND = (b"<html><head><title>404 Not Found</title></head>"
             b"<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p>"
             b"</body></html>\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, root, log):
        super().__init__(addr, Handler)
        self.root = root
        self.log_path = log
        self.lock = threading.Lock()
        self.counts = {}

    def log(self, line):
        with self.lock:
            with open(self.log_path, "ab") as f:
                f.write(line + b"\n")
                f.flush()

    def next_mode(self, name):
        with self.lock:
            n = self.counts.get(name, 0)
            self.counts[name] = n + 1
        path = os.path.join(self.root, name + ".fault")
        try:
            with open(path, "r") as f:
                modes = [l.strip() for l in f if l.strip()]
        except OSError:
            return ["ok"]
        if not modes:
            return ["ok"]
        return modes[min(n, len(modes) - 1)].split()


def reply_bytes(status, reason, body, ctype=b"text/plain", length=True):
    head = (b"HTTP/1.0 %d %s\r\n" % (status, reason) +
            b"Content-Type: " + ctype + b"\r\n" +
            (b"Content-Length: %d\r\n" % len(body) if length else b"") +
            b"Connection: close\r\n\r\n")
    return head, body


def error_page(status):
    reason = http.client.responses.get(status, "Error").encode("latin-1")
    if status == 404:
        return reply_bytes(404, reason, NOT_FOUND, b"text/html")
    page = (b"<html><head><title>%d %s</title></head><body><h1>%s</h1></body></html>\n"
            % (status, reason, reason))
    return reply_bytes(status, reason, page, b"text/html")


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(120)
        data = b""
        try:
            while b"\r\n\r\n" not in data and b"\n\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
                if len(data) > 1 << 20:
                    break
        except OSError:
            return
        if not data:
            return
        request_line = data.split(b"\n", 1)[0].rstrip(b"\r")
        self.server.log(request_line)

        parts = request_line.split(b" ")
        target = parts[1] if len(parts) == 3 else b"/"
        if target[:7].lower() == b"http://":
            rest = target[7:]
            slash = rest.find(b"/")
            target = rest[slash:] if slash >= 0 else b"/"
        path = target.split(b"?", 1)[0]
        name = os.path.basename(path.decode("latin-1"))
        mode = self.server.next_mode(name) if name else ["ok"]

        fixture = os.path.join(self.server.root, name) if name else None
        if mode[0].isdigit():
            head, body = error_page(int(mode[0]))
        elif not fixture or not os.path.isfile(fixture):
            head, body = error_page(404)
        else:
            with open(fixture, "rb") as f:
                head, body = reply_bytes(200, b"OK", f.read(), length=mode[0] != "nolength")

        try:
            kind = mode[0]
            if kind == "silent":
                # Hold the connection until the client gives up.
                while conn.recv(4096):
                    pass
                return
            if kind == "drop":
                return
            if kind == "close":
                conn.sendall(head + body[: len(body) // 2])
                return
            if kind == "stall":
                conn.sendall(head + body[: len(body) // 2])
                while conn.recv(4096):
                    pass
                return
            if kind == "drip":
                step = float(mode[1]) if len(mode) > 1 else 0.2
                size = int(mode[2]) if len(mode) > 2 else 1
                conn.sendall(head)
                for i in range(0, len(body), size):
                    time.sleep(step)
                    conn.sendall(body[i:i + size])
                return
            if kind == "delay":
                time.sleep(float(mode[1]) if len(mode) > 1 else 1.0)
            conn.sendall(head + body)
        except OSError:
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    a = peerstart.arguments().parse_args()
    srv = Server(("127.0.0.1", a.port), os.path.abspath(a.root), a.log)
    peerstart.serve(srv.server_address[1], a.port_file, lambda: srv.serve_forever(poll_interval=0.1))

if __name__ == "__main__":
    sys.exit(main())
