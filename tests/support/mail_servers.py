#!/usr/bin/python3
"""The private mail servers of the tests, on loopback only.

  mail_servers.py start DIR   makes certificates, a Cyrus SASL user and a Postfix with one listener for each TLS mode
                              and mechanism, a keeper of what Postfix accepts, two relays that cut or gather
                              TLS records, one that notes the server name a client asks for and one that
                              speaks nothing newer than TLS 1.1, and Dovecot's submission service in its
                              default setup, which hands what it takes to the keeper too;
                              DIR/servers.txt lists them
  mail_servers.py stop DIR    stops them again

When another program binds a port of theirs between its choice and the server's own bind, as a second run of this
fixture on the same machine may, everything that the start had started stops, and it starts again on new ports.

Postfix hands every mail it accepts at once to the keeper, which writes it to DIR/mail/N.eml, and beside it to
N.summary what Python's email package reads in it: people, subject, bodies and attachment bytes, and to N.people the
addresses of every address field, repeated ones too. Certificates:
DIR/ca.pem is the CA that the tests trust; the listeners with faults ("fault" with TLS from the first byte,
"starttls-fault" with STARTTLS) present a certificate of an unknown CA, one for another host name and one that has
expired. Each listener logs to DIR/maillog under the name postfix/KIND-NAME, so that a test can see what reached it.
"""
import errno
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

USER, PASSWORD, REALM = "anna", "Geheim-42", "orn.test"
MECHANISMS = ["PLAIN", "LOGIN", "CRAM-MD5", "DIGEST-MD5", "NTLM"]
MODES = ["none", "starttls", "implicit"]
FAULTS = ["unknown-ca", "wrong-host", "expired"]


def run(*args, **kwargs):
    done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed: {done.stderr.decode(errors='replace')}")


def free_ports(count):
    """Free ports below the kernel's range for port 0. The servers bind them only later, and a port from that range
    could meanwhile go to a socket that a test running beside them binds to port 0."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        first_ephemeral = int(f.read().split()[0])
    ports = []
    for port in random.sample(range(10000, first_ephemeral), first_ephemeral - 10000):
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        ports.append(port)
        if len(ports) == count:
            return ports
    sys.exit("No free ports")


def choose_ports(names):
    """A free port for each server of NAMES, its (kind, name) pair as DIR/servers.txt gives it."""
    return dict(zip(names, free_ports(len(names))))


def make_certificates(d):
    ca_conf = os.path.join(d, "ca.cnf")
    with open(ca_conf, "w") as f:
        f.write(f"""[ca]
default_ca = test
[test]
dir = {d}
database = {d}/ca-index
new_certs_dir = {d}
serial = {d}/ca-serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
""")
    open(os.path.join(d, "ca-index"), "w").close()
    with open(os.path.join(d, "ca-serial"), "w") as f:
        f.write("1000\n")

    def authority(name, subject):
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", subject,
            "-keyout", f"{d}/{name}.key", "-out", f"{d}/{name}.pem",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def server(name, host, ca, dates):
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={host}", "-keyout", f"{d}/{name}.key",
            "-out", f"{d}/{name}.csr", "-addext", f"subjectAltName=DNS:{host}",
            "-addext", "extendedKeyUsage=serverAuth")
        run("openssl", "ca", "-batch", "-config", ca_conf, "-cert", f"{d}/{ca}.pem", "-keyfile", f"{d}/{ca}.key",
            "-in", f"{d}/{name}.csr", "-out", f"{d}/{name}.pem", "-notext", *dates)

    authority("ca", "/CN=Orn MailDLL Test CA")
    authority("other-ca", "/CN=Unknown Test CA")
    valid = ["-days", "30"]
    server("good", "localhost", "ca", valid)
    server("unknown-ca", "localhost", "other-ca", valid)
    server("wrong-host", "wrong.example", "ca", valid)
    server("expired", "localhost", "ca", ["-startdate", "20200101000000Z", "-enddate", "20200201000000Z"])


def make_sasl(d):
    # Beside main.cf, where Debian's Postfix looks whatever cyrus_sasl_config_path says.
    sasl = os.path.join(d, "postfix", "sasl")
    os.makedirs(sasl)
    db = os.path.join(d, "sasldb2")
    subprocess.run(["saslpasswd2", "-c", "-p", "-f", db, "-u", REALM, USER], input=PASSWORD.encode(), check=True)
    shutil.chown(db, "postfix")
    for mechanism in MECHANISMS:
        with open(os.path.join(sasl, mechanism.lower() + ".conf"), "w") as f:
            f.write(f"pwcheck_method: auxprop\nauxprop_plugin: sasldb\nsasldb_path: {db}\nmech_list: {mechanism}\n")
    return sasl


DOVECOT_HOST = "dovecot.orn.test"


def prepare_dovecot(d):
    """The folders of Dovecot below DIR/dovecot and its test user, made once for every attempt at a start."""
    base = os.path.join(d, "dovecot")
    os.makedirs(base)
    short_folder(d, "dovecot/run")
    with open(os.path.join(base, "users"), "w") as f:
        f.write(f"{USER}:{{PLAIN}}{PASSWORD}::::::\n")


def start_dovecot(d, port, keeper_port):
    """Dovecot's submission service as it comes, with PLAIN and LOGIN for the test user, on 127.0.0.1:PORT."""
    base = os.path.join(d, "dovecot")
    with open(os.path.join(base, "dovecot.conf"), "w") as f:
        f.write(f"""base_dir = {os.readlink(os.path.join(base, "run"))}
state_dir = {base}/state
log_path = {base}/dovecot.log
protocols = submission
listen = 127.0.0.1
hostname = {DOVECOT_HOST}
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
default_internal_user = dovecot
default_login_user = dovenull
first_valid_uid = 1
mail_location = maildir:{base}/home/%u/Maildir
submission_relay_host = 127.0.0.1
submission_relay_port = {keeper_port}
passdb {{
  driver = passwd-file
  args = {base}/users
}}
userdb {{
  driver = static
  args = uid=dovecot gid=dovecot home={base}/home/%u
}}
service submission-login {{
  inet_listener submission {{
    address = 127.0.0.1
    port = {port}
  }}
}}
""")
    # The master binds its listeners before it goes on in the background, so it gets no pipe to hold open.
    start_log = os.path.join(base, "start.log")
    since = log_size(start_log)
    with open(start_log, "a") as log:
        started = subprocess.run(["dovecot", "-c", os.path.join(base, "dovecot.conf")], stdout=log,
                                 stderr=log).returncode == 0
    if not started:
        raise_if_taken("Dovecot", start_log, since)
    deadline = time.time() + 30
    greeting = b""
    while started and time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                greeting = s.recv(512)
            break
        except OSError:
            time.sleep(0.1)
    if DOVECOT_HOST.encode() not in greeting:
        sys.exit(f"Dovecot's submission service did not start; see {start_log} and {base}/dovecot.log")


def stop_dovecot(d):
    conf = os.path.join(d, "dovecot", "dovecot.conf")
    if os.path.exists(conf):
        subprocess.run(["dovecot", "-c", conf, "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# Folders that hold the servers' sockets: a socket's path may hold 107 bytes at most, which a build folder deep
# enough exceeds. Each is a short folder of the machine's temporary folder, named by a link below DIR.
SHORT_FOLDERS = ["queue", "dovecot/run"]


def short_folder(d, name):
    folder = tempfile.mkdtemp(prefix="orn-mail-servers-")
    os.chmod(folder, 0o755)
    os.symlink(folder, os.path.join(d, name))
    return folder


def remove_short_folders(d):
    for name in SHORT_FOLDERS:
        link = os.path.join(d, name)
        if os.path.islink(link):
            shutil.rmtree(os.readlink(link), ignore_errors=True)
            os.remove(link)


def as_root():
    """Postfix starts as root only; a user who may use sudo without a password gets there that way."""
    if os.geteuid() != 0:
        if shutil.which("sudo"):
            os.execvp("sudo", ["sudo", "-n", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
        sys.exit("The private Postfix must be started as root.")


# How often the servers start anew, on new ports, when another program took one of theirs.
ATTEMPTS = 5


class PortTaken(Exception):
    """Another program bound a port between its choice and the bind of the server that was to have it: a second run
    of the fixture on the same machine may choose the same port at the same time."""


def log_size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


def raise_if_taken(server, log, since):
    """Raises PortTaken when the lines that a server that failed to start wrote to LOG, after its first SINCE bytes,
    say that a port of its was taken."""
    with open(log, "rb") as f:
        f.seek(since)
        for line in f.read().decode(errors="replace").splitlines():
            if "Address already in use" in line:
                raise PortTaken(f"{server}: {line}")


def spawn(d, name, port, command, *args, log=None):
    """Starts a Python server of the fixture in the background, on a listening socket of 127.0.0.1:PORT that it
    inherits. The bind happens here, so that a port taken since its choice shows at once. DIR/NAME.pid holds the
    server's pid."""
    with socket.socket() as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind(("127.0.0.1", port))
        except OSError as error:
            if error.errno == errno.EADDRINUSE:
                raise PortTaken(f"{name}: bind 127.0.0.1 port {port}: {error.strerror}") from None
            raise
        listener.listen(8)
        with open(log or os.devnull, "w") as stderr:
            process = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), command, d,
                                        str(listener.fileno()), *args], pass_fds=[listener.fileno()],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                       start_new_session=True)
    with open(os.path.join(d, name + ".pid"), "w") as f:
        f.write(str(process.pid))


RELAYS = ["trickle", "burst", "sni", "old-tls"]


def start(d):
    stop(d)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(os.path.join(d, "mail"))
    make_certificates(d)
    os.makedirs(os.path.join(d, "postfix"))
    sasl = make_sasl(d)
    short_folder(d, "queue")
    os.makedirs(os.path.join(d, "data"))
    shutil.chown(os.path.join(d, "data"), "postfix")
    prepare_dovecot(d)
    # Readable for tests that do not run as root.
    open(os.path.join(d, "maillog"), "w").close()
    os.chmod(os.path.join(d, "maillog"), 0o644)

    for _ in range(ATTEMPTS):
        try:
            servers = start_servers(d, sasl)
            break
        except PortTaken as taken:
            # Whatever this attempt started stops; the next one chooses every port anew.
            print(f"{taken}; starting again on new ports", file=sys.stderr)
            stop_servers(d)
            last = taken
    else:
        sys.exit(f"Another program took a port of the mail servers at each of {ATTEMPTS} starts, at last {last}")
    with open(os.path.join(d, "servers.txt"), "w") as f:
        f.write(f"user {USER}\npassword {PASSWORD}\n" + "".join(f"{k} {n} {p}\n" for (k, n), p in servers.items()))


def start_servers(d, sasl):
    """One attempt at starting every server on ports chosen anew. Answers each server's port by its (kind, name);
    raises PortTaken when another program took one of them meanwhile."""
    names = ([(mode, m) for mode in MODES for m in MECHANISMS] + [("fault", f) for f in FAULTS] +
             [("starttls-fault", f) for f in FAULTS])
    chosen = choose_ports(names + [("keeper", "filter")] + [("relay", mode) for mode in RELAYS] +
                          [("dovecot", "submission")])
    keeper_port = chosen["keeper", "filter"]
    spawn(d, "keeper", keeper_port, "keep", log=f"{d}/keeper.log")
    for mode in RELAYS:
        target = chosen[("none", "PLAIN") if mode in ("sni", "old-tls") else ("implicit", "PLAIN")]
        spawn(d, f"relay-{mode}", chosen["relay", mode], "relay", str(target), mode)

    conf = os.path.join(d, "postfix")
    with open(os.path.join(conf, "main.cf"), "w") as f:
        f.write(f"""compatibility_level = 3.6
queue_directory = {os.readlink(os.path.join(d, "queue"))}
data_directory = {d}/data
maillog_file_prefixes = {d}
maillog_file = {d}/maillog
myhostname = {REALM}
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
smtpd_banner = $myhostname ESMTP
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = cyrus
cyrus_sasl_config_path = {sasl}
smtpd_sasl_local_domain = {REALM}
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_proxy_filter = 127.0.0.1:{keeper_port}
smtpd_tls_cert_file = {d}/good.pem
smtpd_tls_key_file = {d}/good.key
smtpd_tls_mandatory_protocols = >=TLSv1.2
smtpd_tls_loglevel = 1
biff = no
""")
    lines = []
    for kind, name in names:
        options = [f"syslog_name=postfix/{kind}-{name}"]
        if kind == "fault":
            options += ["smtpd_tls_wrappermode=yes", "smtpd_tls_security_level=encrypt",
                        f"smtpd_tls_cert_file={d}/{name}.pem", f"smtpd_tls_key_file={d}/{name}.key",
                        "smtpd_sasl_path=plain"]
        elif kind == "starttls-fault":
            # AUTH is offered before TLS too, so that a client that went on in the clear would be seen.
            options += ["smtpd_tls_security_level=may", f"smtpd_tls_cert_file={d}/{name}.pem",
                        f"smtpd_tls_key_file={d}/{name}.key", "smtpd_sasl_path=plain"]
        else:
            options.append(f"smtpd_sasl_path={name.lower()}")
            if kind == "starttls":
                options.append("smtpd_tls_security_level=may")
            if kind == "implicit":
                options += ["smtpd_tls_wrappermode=yes", "smtpd_tls_security_level=encrypt"]
        lines.append(f"127.0.0.1:{chosen[kind, name]} inet n - n - - smtpd " + " ".join("-o " + o for o in options))
    lines += ["tlsmgr unix - - n 1000? 1 tlsmgr", "rewrite unix - - n - - trivial-rewrite",
              "proxymap unix - - n - - proxymap", "anvil unix - - n - 1 anvil",
              "postlog unix-dgram n - n - 1 postlogd", "cleanup unix n - n - 0 cleanup",
              "qmgr unix n - n 300 1 qmgr", "bounce unix - - n - 0 bounce", "defer unix - - n - 0 bounce",
              "trace unix - - n - 0 bounce", "verify unix - - n - 1 verify", "flush unix n - n 1000? 0 flush",
              "scache unix - - n - 1 scache", "showq unix n - n - - showq", "error unix - - n - - error",
              "retry unix - - n - - error", "discard unix - - n - - discard", "local unix - n n - - local",
              "smtp unix - - n - - smtp", "relay unix - - n - - smtp", "pickup unix n - n 60 1 pickup"]
    with open(os.path.join(conf, "master.cf"), "w") as f:
        f.write("\n".join(lines) + "\n")
    # The master binds every listener before the start returns, and ends the start when a bind fails.
    since = log_size(f"{d}/maillog")
    done = subprocess.run(["postfix", "-c", conf, "start"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise_if_taken("Postfix", f"{d}/maillog", since)
        sys.exit(f"postfix -c {conf} start failed: {done.stderr.decode(errors='replace')}; see {d}/maillog")
    start_dovecot(d, chosen["dovecot", "submission"], keeper_port)

    # Ready once every listener takes connections.
    deadline = time.time() + 30
    for port in chosen.values():
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline:
                    sys.exit(f"Port {port} did not open; see {d}/maillog")
                time.sleep(0.1)
    return {name: port for name, port in chosen.items() if name != ("keeper", "filter")}


def stop_servers(d):
    """Stops every server that a start below DIR started, and only those: Dovecot and Postfix by their configuration
    folders, the Python servers by their pids."""
    stop_dovecot(d)
    conf = os.path.join(d, "postfix")
    if os.path.exists(os.path.join(conf, "main.cf")):
        subprocess.run(["postfix", "-c", conf, "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for name in ["keeper"] + [f"relay-{mode}" for mode in RELAYS]:
        pid_file = os.path.join(d, name + ".pid")
        if os.path.exists(pid_file):
            try:
                with open(pid_file) as f:
                    os.kill(int(f.read()), signal.SIGTERM)
            except (ProcessLookupError, ValueError):
                pass
            os.remove(pid_file)


def stop(d):
    stop_servers(d)
    remove_short_folders(d)


def keep(d, listener):
    """Takes whatever Postfix hands on, with every parameter, and writes each mail to a file of its own. LISTENER is
    the descriptor of its listening socket."""
    import socketserver
    import threading

    count = [0]
    lock = threading.Lock()

    class Session(socketserver.StreamRequestHandler):
        def reply(self, text):
            self.wfile.write(text.encode() + b"\r\n")

        def handle(self):
            sender, recipients = "", []
            self.reply("220 keeper")
            for line in self.rfile:
                word = line.split(b" ", 1)[0].strip().upper()
                if word == b"EHLO":
                    self.reply("250-keeper\r\n250-DSN\r\n250-8BITMIME\r\n250 SMTPUTF8")
                elif word == b"MAIL":
                    sender, recipients = line.decode(errors="replace").strip(), []
                    self.reply("250 ok")
                elif word == b"RCPT":
                    recipients.append(line.decode(errors="replace").strip())
                    self.reply("250 ok")
                elif word == b"DATA":
                    self.reply("354 go")
                    data = b""
                    for part in self.rfile:
                        if part == b".\r\n":
                            break
                        data += part[1:] if part.startswith(b".") else part
                    with lock:
                        count[0] += 1
                        path = os.path.join(d, "mail", str(count[0]))
                    with open(path + ".envelope", "w") as f:
                        f.write(sender + "\n" + "\n".join(recipients) + "\n")
                    with open(path + ".summary", "w", encoding="utf-8") as f:
                        try:
                            f.write(summary(data))
                        except Exception as error:  # the mail stays kept for the test to judge
                            f.write(f"unreadable: {error!r}\n")
                    with open(path + ".people", "w", encoding="utf-8") as f:
                        try:
                            f.write(people(data))
                        except Exception as error:
                            f.write(f"unreadable: {error!r}\n")
                    with open(path + ".part", "wb") as f:
                        f.write(data)
                    os.rename(path + ".part", path + ".eml")
                    self.reply("250 kept")
                elif word == b"QUIT":
                    self.reply("221 bye")
                    return
                else:
                    self.reply("250 ok")

    server = socketserver.ThreadingTCPServer(None, Session, bind_and_activate=False)
    server.socket.close()
    server.socket = socket.socket(fileno=listener)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    server.serve_forever()


def summary(data):
    """What a reader sees in a mail, one line each: the people, the subject, every text part as "TYPE: TEXT" with its
    line ends written \\n, and every attachment as "attachment: NAME TYPE HEX-BYTES"."""
    import email
    import email.policy

    message = email.message_from_bytes(data, policy=email.policy.default)
    lines = []
    for field in ("From", "Sender", "To", "Cc", "Bcc"):
        if message[field] is not None:
            lines.append(f"{field.lower()}: " + ", ".join(str(a) for a in message[field].addresses))
    lines.append(f"subject: {message['Subject']}")
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            lines.append(f"attachment: {part.get_filename()} {part.get_content_type()} "
                         f"{part.get_payload(decode=True).hex()}")
        else:
            text = part.get_content().replace("\r\n", "\n")
            lines.append(f"{part.get_content_type()}: " + text.replace("\n", "\\n"))
    return "\n".join(lines) + "\n"


def people(data):
    """Every From, Sender, To, Cc and Bcc field in the order of the header, one a line as "name: ADDRESSES", with the
    addresses as Python's email package reads them; a field that appears twice gives two lines."""
    import email
    import email.policy

    message = email.message_from_bytes(data, policy=email.policy.default)
    lines = []
    for name, value in message.items():
        if name.lower() in ("from", "sender", "to", "cc", "bcc"):
            lines.append(f"{name.lower()}: " + ", ".join(str(a) for a in value.addresses))
    return "".join(line + "\n" for line in lines)


def accept_forever(listener, serve):
    """Serves each connection to the listening socket of descriptor LISTENER in a thread of its own."""
    import threading

    listener = socket.socket(fileno=listener)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


def relay(listener, target_port, mode):
    """Passes a connection on to a listener of Postfix, handing the server's bytes to the client either one at a
    time ("trickle": every TLS record arrives split) or gathered for a moment ("burst": several records at once)."""
    import threading
    import time

    def pump(source, target, server_side):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if server_side and mode == "trickle":
                    for i in range(len(data)):
                        target.sendall(data[i:i + 1])
                elif server_side and mode == "burst":
                    source.settimeout(0.2)
                    try:
                        while True:
                            more = source.recv(65536)
                            if not more:
                                break
                            data += more
                    except socket.timeout:
                        pass
                    source.settimeout(None)
                    target.sendall(data)
                else:
                    target.sendall(data)
        except OSError:
            pass
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def serve(client):
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        server = socket.create_connection(("127.0.0.1", target_port))
        threading.Thread(target=pump, args=(client, server, False), daemon=True).start()
        pump(server, client, True)

    accept_forever(listener, serve)


def sni_relay(d, listener, target_port, old=False):
    """Takes TLS from the first byte with the good certificate, notes in DIR/sni.txt the server name that the client
    asked for in its hello ("None" for none), and passes the plain text on to a listener of Postfix without TLS.
    An old one notes nothing and offers TLS 1.0 and 1.1 only."""
    import select
    import ssl
    import warnings

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(f"{d}/good.pem", f"{d}/good.key")
    if old:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
        context.set_ciphers("DEFAULT:@SECLEVEL=0")

    def note(_socket, name, _context):
        with open(os.path.join(d, "sni.txt"), "a") as f:
            f.write(f"{name}\n")

    if not old:
        context.sni_callback = note

    def serve(raw):
        server = None
        try:
            client = context.wrap_socket(raw, server_side=True)
            server = socket.create_connection(("127.0.0.1", target_port))
            while True:
                readable, _, _ = select.select([client, server], [], [])
                if client in readable:
                    try:
                        data = client.recv(65536)
                    except ssl.SSLWantReadError:
                        continue
                    if not data:
                        break
                    server.sendall(data)
                if server in readable:
                    data = server.recv(65536)
                    if not data:
                        break
                    client.sendall(data)
        except (OSError, ssl.SSLError):
            pass
        finally:
            for s in (raw, server):
                if s is not None:
                    s.close()

    accept_forever(listener, serve)


if __name__ == "__main__":
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command in ("start", "stop"):
        as_root()
    if command == "start":
        start(folder)
    elif command == "stop":
        stop(folder)
    elif command == "keep":
        keep(folder, int(sys.argv[3]))
    elif command == "relay" and sys.argv[5] in ("sni", "old-tls"):
        sni_relay(folder, int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "old-tls")
    elif command == "relay":
        relay(int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
