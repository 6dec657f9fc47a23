"""A real SMTP server on loopback for the mail tests (python3-aiosmtpd), and
hostile servers that break the protocol the way a client must survive.

Usage: smtp_server.py MODE FOLDER [CERT KEY]
MODE: plain (no login, no TLS), auth (AUTH LOGIN offered over the clear
connection), starttls (STARTTLS with CERT and KEY; login required after
it), tls (TLS from the first byte). Every message received is written to
FOLDER as msgNNN.eml (the bytes as sent) with msgNNN.json (envelope, whether
the session was encrypted and logged in). A recipient whose address begins
with "refused" is answered 550. The server prints "PORT n" once it listens
and runs until its standard input closes.

The hostile modes speak plain sockets:
endless-continuation: after the greeting, answers EHLO with 60-KB "250-"
  lines that never end;
short-line-flood: answers EHLO with "250-a" lines that never end;
drip: answers EHLO with one "250-" line every 100 ms, never the last;
early-replies: sends every reply of a whole dialogue at once, before any
  command, then reads and drops what comes;
no-goodbye: a correct dialogue that accepts the message (written to FOLDER
  as above) but closes without a reply to QUIT.
"""
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

HOSTILE_MODES = ("endless-continuation", "short-line-flood", "drip", "early-replies", "no-goodbye")

USER = b"reporter"
PASSWORD = b"s3cret-Pa55"


def save_message(folder, count, data, mail_from, rcpt_tos, tls, authenticated):
    base = os.path.join(folder, "msg%03d" % count)
    with open(base + ".eml", "wb") as f:
        f.write(data)
    with open(base + ".json", "w") as f:
        json.dump({"from": mail_from, "to": rcpt_tos, "tls": tls, "authenticated": authenticated}, f)


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        # STARTTLS sets session.ssl; TLS from the first byte shows on the
        # transport.
        tls = session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None
        save_message(self.folder, self.count, envelope.original_content, envelope.mail_from,
                     envelope.rcpt_tos, tls, bool(session.authenticated))
        return "250 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, auth_data):
    from aiosmtpd.smtp import AuthResult
    ok = mechanism == "LOGIN" and auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Hostile(socketserver.BaseRequestHandler):
    """One connection of a hostile mode; ends when the client goes."""

    def setup(self):
        self.stream = self.request.makefile("rb")

    def line(self):
        data = self.stream.readline(100000)
        if not data:
            raise ConnectionError("client gone")
        return data.rstrip(b"\r\n")

    def handle(self):
        try:
            getattr(self, self.server.mode.replace("-", "_"))()
        except OSError:
            pass

    def endless_continuation(self):
        self.request.sendall(b"220 hostile ESMTP\r\n")
        self.line()
        chunk = b"250-" + b"x" * 60000 + b"\r\n"
        while True:
            self.request.sendall(chunk)

    def short_line_flood(self):
        self.request.sendall(b"220 hostile ESMTP\r\n")
        self.line()
        chunk = b"250-a\r\n" * 20000
        while True:
            self.request.sendall(chunk)

    def drip(self):
        self.request.sendall(b"220 hostile ESMTP\r\n")
        self.line()
        while True:
            self.request.sendall(b"250-still here\r\n")
            time.sleep(0.1)

    def early_replies(self):
        self.request.sendall(b"220 hostile ESMTP\r\n250 hello\r\n250 sender ok\r\n250 recipient ok\r\n"
                             b"250 recipient ok\r\n354 go ahead\r\n250 accepted\r\n221 bye\r\n")
        while self.request.recv(65536):
            pass

    def no_goodbye(self):
        self.request.sendall(b"220 terse ESMTP\r\n")
        mail_from, rcpt_tos = "", []
        while True:
            command = self.line()
            verb = command[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                self.request.sendall(b"250 terse\r\n")
            elif verb == b"MAIL":
                mail_from = command.split(b"<", 1)[-1].rstrip(b">").decode()
                self.request.sendall(b"250 ok\r\n")
            elif verb == b"RCPT":
                rcpt_tos.append(command.split(b"<", 1)[-1].rstrip(b">").decode())
                self.request.sendall(b"250 ok\r\n")
            elif verb == b"DATA":
                self.request.sendall(b"354 go ahead\r\n")
                data = b""
                while not data.endswith(b"\r\n.\r\n"):
                    chunk = self.stream.readline(100000)
                    if not chunk:
                        return
                    data += chunk
                with self.server.lock:
                    self.server.count += 1
                    save_message(self.server.folder, self.server.count, data[:-3], mail_from, rcpt_tos,
                                 False, False)
                self.request.sendall(b"250 accepted\r\n")
            else:  # QUIT and anything else: the connection just ends
                return


class HostileServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def run_hostile(mode, folder):
    server = HostileServer(("127.0.0.1", 0), Hostile)
    server.mode, server.folder, server.count, server.lock = mode, folder, 0, threading.Lock()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    if mode in HOSTILE_MODES:
        run_hostile(mode, folder)
        return
    from aiosmtpd.controller import Controller
    params = {}
    tls = None
    if mode in ("starttls", "tls"):
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(sys.argv[3], sys.argv[4])
    if mode == "auth":
        params = dict(authenticator=authenticate, auth_require_tls=False)
    elif mode == "starttls":
        params = dict(tls_context=tls, require_starttls=True, authenticator=authenticate,
                      auth_require_tls=True)
    elif mode == "tls":
        params = dict(authenticator=authenticate, auth_require_tls=False)
    port = free_port()
    controller = Controller(Saver(folder), hostname="127.0.0.1", port=port,
                            ssl_context=tls if mode == "tls" else None, **params)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
