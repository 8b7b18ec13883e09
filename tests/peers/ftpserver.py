#!/usr/bin/python3
"""Loopback FTP peer for the tests, on pyftpdlib (Debian's python3-pyftpdlib).

One user with a password and a home folder; every permission. Only loopback addresses are served.

Command log: every command line is appended to the log file as received (PASS included, its
password in clear: this is a test peer), one per line, before the command is answered.

Fault injection: a fault file (--faults) lists lines "VERB MODE [ARGS]"; VERB is a command verb
(USER, PASS, TYPE, PWD, CWD, MKD, ALLO, PORT, STOR, QUIT, ...) or GREETING for the server's
greeting. The n-th use of a verb takes the n-th of its lines, later uses take its last line; verbs
without lines run normally. The file is read afresh at each command, so a test can change it while
the server runs. Modes:
  ok                  run the command normally
  reply TEXT          answer TEXT instead of running the command; "\\n" in TEXT becomes a line
                      break, so "550-Denied\\n550 End" is a multi-line reply
  silent              read the command and never answer (the connection stays open)
  close               close the control connection without answering
  delay SECONDS       wait, then run normally
  late                (PORT) answer 200 at once and open the data connection only after the next
                      STOR's preliminary reply, the order opposite to the normal one
  cut BYTES [TEXT]    (STOR) close the data connection after BYTES bytes, then answer TEXT
                      (default "426 Connection closed; transfer aborted.")
  hold                (STOR) receive the whole file, then never answer

Usage: ftpserver.py --root DIR --log FILE --user NAME --password PW [--faults FILE]
                    [--port-file FILE] [--port N]
The chosen port is printed on stdout and written to --port-file (through a rename).
"""
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

import peerstart


class Faults:
    def __init__(self, path):
        self.path = path
        self.counts = {}

    def _table(self):
        # Read afresh every time: a cache keyed on the file's time stamp would miss a change made
        # within one tick of a coarse file-system clock.
        if not self.path:
            return {}
        table = {}
        try:
            with open(self.path, "r", encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError:
            return {}
        for line in lines:
            if not line.strip():
                continue
            verb, _, rest = line.partition(" ")
            table.setdefault(verb.upper(), []).append(rest)
        return table

    def next(self, verb):
        """The mode for this use of `verb`: (name, argument text)."""
        n = self.counts.get(verb, 0)
        self.counts[verb] = n + 1
        modes = self._table().get(verb)
        if not modes:
            return "ok", ""
        mode = modes[min(n, len(modes) - 1)]
        name, _, arg = mode.partition(" ")
        return name, arg


def reply_text(text):
    return text.replace("\\n", "\r\n")


class CutDTP(DTPHandler):
    """Data channel that can close itself after a number of bytes (mode "cut") or keep quiet
    after a complete upload (mode "hold")."""

    def enable_receiving(self, type, cmd):
        self.cut_after = self.cmd_channel.pending_cut
        self.hold = self.cmd_channel.pending_hold
        self.cmd_channel.pending_cut = None
        self.cmd_channel.pending_hold = False
        DTPHandler.enable_receiving(self, type, cmd)

    def handle_read(self):
        DTPHandler.handle_read(self)
        cut = getattr(self, "cut_after", None)
        if cut and not self._closed and self.tot_bytes_received >= cut[0]:
            self._resp = (cut[1], self.cmd_channel.log)
            # Unread bytes make the close a reset, as a crashing server's would.
            self.close()

    handle_read_event = handle_read

    def handle_close(self):
        if getattr(self, "hold", False) and not self._closed:
            self.transfer_finished = True
            self._resp = ()
            self.close()
            return
        DTPHandler.handle_close(self)


class LateActiveDTP(ActiveDTP):
    """Active data connection opened after the STOR reply, and without a reply of its own."""

    def handle_connect(self):
        self.del_channel()
        if self._idler is not None and not self._idler.cancelled:
            self._idler.cancel()
        if not self.cmd_channel.connected:
            return self.close()
        handler = self.cmd_channel.dtp_handler(self.socket, self.cmd_channel)
        self.cmd_channel.data_channel = handler
        self.cmd_channel._on_dtp_connection()


class Handler(FTPHandler):
    dtp_handler = CutDTP
    auth_failed_timeout = 0
    pending_cut = None
    pending_hold = False
    late_port = None

    def handle(self):
        mode, arg = self.server.faults.next("GREETING")
        if mode == "silent":
            return
        if mode == "close":
            self.close()
            return
        if mode == "reply":
            self.respond(reply_text(arg))
            return
        FTPHandler.handle(self)

    def pre_process_command(self, line, cmd, arg):
        self.server.log_line(line)
        mode, marg = self.server.faults.next(cmd)
        if mode == "reply":
            self.respond(reply_text(marg))
            return
        if mode == "silent":
            return
        if mode == "close":
            self.close()
            return
        if mode == "delay":
            self.del_channel()

            def resume():
                self.add_channel()
                FTPHandler.pre_process_command(self, line, cmd, arg)

            self.ioloop.call_later(float(marg or "1"), resume, _errback=self.handle_error)
            return
        if mode == "late" and cmd == "PORT":
            parts = arg.split(",")
            try:
                nums = [int(p) for p in parts]
                self.late_port = ("%d.%d.%d.%d" % tuple(nums[:4]), nums[4] * 256 + nums[5])
            except (ValueError, IndexError):
                self.respond("501 Invalid PORT format.")
                return
            self.respond("200 PORT command successful.")
            return
        if mode == "cut" and cmd == "STOR":
            count, _, text = marg.partition(" ")
            self.pending_cut = (int(count), reply_text(text or "426 Connection closed; transfer aborted."))
        if mode == "hold" and cmd == "STOR":
            self.pending_hold = True
        FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_STOR(self, file, mode="w"):
        result = FTPHandler.ftp_STOR(self, file, mode)
        if self.late_port is not None:
            ip, port = self.late_port
            self.late_port = None
            if result is not None and self.data_channel is None:
                self._dtp_connector = LateActiveDTP(ip, port, self)
        return result


class Server(FTPServer):
    def __init__(self, address, handler, log_path, faults):
        FTPServer.__init__(self, address, handler)
        self.log_path = log_path
        self.faults = faults

    def log_line(self, line):
        with open(self.log_path, "ab") as f:
            f.write(line.encode("utf-8", "surrogateescape") + b"\n")


def main():
    ap = peerstart.arguments()
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--faults")
    a = ap.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, os.path.abspath(a.root), perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "Lumetra test FTP peer ready."
    # Bytes of names as sent, without decoding surprises.
    Handler.unicode_errors = "surrogateescape"
    srv = Server(("127.0.0.1", a.port), Handler, a.log, Faults(a.faults))
    peerstart.serve(srv.socket.getsockname()[1], a.port_file, lambda: srv.serve_forever(timeout=0.1))

if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    sys.exit(main())
