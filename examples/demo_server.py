#!/usr/bin/python3
"""The demo's mail server: STARTTLS with a certificate of a CA made for the demo, and a login.

  demo_server.py FOLDER USER PASSWORD

Writes FOLDER/ca.pem and FOLDER/port, then serves on 127.0.0.1 until one mail has arrived, prints it and exits.
Logins are accepted only under TLS and only with USER and PASSWORD.
"""
import email
import email.policy
import logging
import os
import socket
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def make_certificates(d):
    def run(*args):
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Orn MailDLL Demo CA",
        "-keyout", f"{d}/ca.key", "-out", f"{d}/ca.pem", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", f"{d}/server.key",
        "-out", f"{d}/server.csr", "-addext", "subjectAltName=DNS:localhost")
    with open(f"{d}/server.ext", "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem", "-CAkey", f"{d}/ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", f"{d}/server.ext", "-out", f"{d}/server.pem")


def main():
    # The server library warns of its own deprecated parts; that is no news for the demo.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    folder, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
    os.makedirs(folder, exist_ok=True)
    make_certificates(folder)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(f"{folder}/server.pem", f"{folder}/server.key")

    arrived = threading.Event()
    mails = []

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            mails.append((session.authenticated, envelope))
            arrived.set()
            return "250 Message accepted"

    def authenticate(server, session, envelope, mechanism, data):
        ok = session.ssl is not None and data.login == user and data.password == password
        return AuthResult(success=ok)

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, tls_context=context, require_starttls=True,
                            auth_required=True, auth_require_tls=True, authenticator=authenticate)
    controller.start()
    with open(f"{folder}/port", "w") as f:
        f.write(str(port))
    try:
        if not arrived.wait(120):
            sys.exit("No mail arrived.")
    finally:
        controller.stop()

    authenticated, envelope = mails[0]
    message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
    print("--- What arrived ---")
    print(f"Logged in: {authenticated}, over TLS")
    print(f"Envelope: {envelope.mail_from} -> {', '.join(envelope.rcpt_tos)}")
    print(f"Subject: {message['subject']}")
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            print(f"Attachment {part.get_filename()} ({part.get_content_type()}):")
        else:
            print(f"Text ({part.get_content_type()}):")
        print("    " + part.get_content().strip().replace("\n", "\n    "))


if __name__ == "__main__":
    main()
