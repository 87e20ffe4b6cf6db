#!/usr/bin/python3
"""The start of the private mail servers when another program binds a port of theirs between its choice and the
server's own bind, as a second run of the fixture on the same machine may.

  mail_servers_ports_test.py DIR   starts the servers below DIR once for each case, as root
"""
import os
import smtplib
import socket
import ssl
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mail_servers  # noqa: E402

# The server whose port another program takes just after the choice, and whether it takes the port of that server
# again after every new choice.
CASES = [
    (("none", "PLAIN"), False),  # a listener of Postfix
    (("keeper", "filter"), False),
    (("relay", "sni"), False),
    (("dovecot", "submission"), False),
    (("dovecot", "submission"), True),  # the last to start, after Postfix and the Python servers
]


def listed_ports(d):
    with open(os.path.join(d, "servers.txt")) as f:
        return {(kind, name): int(port) for kind, name, port in
                (line.split() for line in f if len(line.split()) == 3)}


def kept(d, marker):
    """Whether the keeper of DIR kept a mail that holds MARKER."""
    deadline = time.time() + 10
    while time.time() < deadline:
        for name in os.listdir(os.path.join(d, "mail")):
            if name.endswith(".eml") and marker in open(os.path.join(d, "mail", name), "rb").read():
                return True
        time.sleep(0.1)
    return False


def send(port, marker):
    with smtplib.SMTP("127.0.0.1", port, timeout=30) as client:
        client.login(mail_servers.USER, mail_servers.PASSWORD)
        client.sendmail(f"{mail_servers.USER}@orn.test", ["bob@example.org"],
                        f"Subject: {marker}\r\n\r\n{marker}\r\n")


def bindable(port):
    """Whether no socket listens on 127.0.0.1:PORT; a server stopped by its signal may take a moment to end."""
    deadline = time.time() + 10
    while True:
        with socket.socket() as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", port))
                return True
            except OSError:
                if time.time() > deadline:
                    return False
        time.sleep(0.1)


class TakenPortTest(unittest.TestCase):
    def test_taken_port(self):
        for number, (server, every) in enumerate(CASES):
            with self.subTest(server=server, every=every):
                d = os.path.join(FOLDER, str(number))
                held, choices = [], []
                choose = mail_servers.choose_ports

                def taking(names):
                    ports = choose(names)
                    choices.append(ports)
                    if server in ports and (every or not held):
                        blocker = socket.socket()
                        blocker.bind(("127.0.0.1", ports[server]))
                        blocker.listen(8)
                        held.append(blocker)
                    return ports

                mail_servers.choose_ports = taking
                try:
                    if every:
                        self.failed_start(d, held, choices)
                    else:
                        self.started(d, server, held)
                finally:
                    mail_servers.choose_ports = choose
                    mail_servers.stop(d)
                    for blocker in held:
                        blocker.close()

    def started(self, d, server, held):
        mail_servers.start(d)
        self.assertEqual(len(held), 1, "no port of the server was taken")
        taken = held[0].getsockname()[1]
        listed = listed_ports(d)
        self.assertNotIn(taken, listed.values())
        if server in listed:
            self.assertNotEqual(listed[server], taken)
        # Mail through Postfix and through Dovecot reaches this start's keeper.
        send(listed["none", "PLAIN"], "through-postfix")
        self.assertTrue(kept(d, b"through-postfix"))
        send(listed["dovecot", "submission"], "through-dovecot")
        self.assertTrue(kept(d, b"through-dovecot"))
        # The relay that takes TLS passes the greeting of Postfix on.
        context = ssl.create_default_context(cafile=os.path.join(d, "ca.pem"))
        with socket.create_connection(("127.0.0.1", listed["relay", "sni"]), timeout=30) as raw:
            with context.wrap_socket(raw, server_hostname="localhost") as relay:
                self.assertTrue(relay.recv(512).startswith(b"220 orn.test ESMTP"))

    def failed_start(self, d, held, choices):
        with self.assertRaises(SystemExit) as failure:
            mail_servers.start(d)
        self.assertIn(str(held[-1].getsockname()[1]), str(failure.exception.code))
        self.assertEqual(len(choices), mail_servers.ATTEMPTS)
        # What each attempt started has stopped again: no port that it chose is bound any more.
        ours = {port for ports in choices for port in ports.values()} - {b.getsockname()[1] for b in held}
        self.assertEqual([port for port in sorted(ours) if not bindable(port)], [])


if __name__ == "__main__":
    if os.geteuid() != 0:
        os.execvp("sudo", ["sudo", "-n", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    FOLDER = os.path.abspath(sys.argv[1])
    # The servers of the fixture outlive their Popen objects on purpose, which unittest would warn of for each.
    unittest.main(argv=sys.argv[:1], verbosity=2, warnings="ignore")
