"""A real SMTP server on loopback for the mail tests (python3-aiosmtpd).

Usage: smtp_server.py MODE FOLDER [CERT KEY]
MODE: plain (no login, no TLS), auth (AUTH LOGIN offered over the clear
connection), starttls (STARTTLS with CERT and KEY; login required after
it), tls (TLS from the first byte). Every message received is written to
FOLDER as msgNNN.eml (the bytes as sent) with msgNNN.json (envelope, whether
the session was encrypted and logged in). A recipient whose address begins
with "refused" is answered 550. The server prints "PORT n" once it listens
and runs until its standard input closes.
"""
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

USER = b"reporter"
PASSWORD = b"s3cret-Pa55"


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
        base = os.path.join(self.folder, "msg%03d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       # STARTTLS sets session.ssl; TLS from the first
                       # byte shows on the transport.
                       "tls": session.ssl is not None
                       or server.transport.get_extra_info("ssl_object") is not None,
                       "authenticated": bool(session.authenticated)}, f)
        return "250 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = mechanism == "LOGIN" and auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    mode, folder = sys.argv[1], sys.argv[2]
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
