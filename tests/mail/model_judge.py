#!/usr/bin/env python3
"""The mail model judged by Python's email package, both ways.

Reading: every mail of the engine's round-trip cases and the ones below, in the styles of common mail programs, is read
into the model, which must hold the same people, subject and bodies as the reader sees, and every other part as an
attachment with its bytes and its name (or a name of its own when the mail gave none). The message written again from
its parts afterwards, as the SMTP road sends it, must read as the original.

Writing: mails built in memory are written by the model-to-MIME converter; the reader must see in them the people,
subject, bodies, file names and attachment bytes that the model held.

Usage: model_judge.py TOOL [EMULATOR...]"""
import base64
import email
import email.policy
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mime"))
import roundtrip_judge as judge  # noqa: E402  (the engine's cases and helpers)

mail, b64, normalized, CRLF = judge.mail, judge.b64, judge.normalized, judge.CRLF

# ---- Mails with attachments that a body reader could swallow ----

STYLES = {}


def style(name):
    def register(build):
        STYLES[name] = build()
        return build
    return register


@style("outlook_meeting_and_forward")
def _():
    inner = mail("From: c@x.de", "To: d@x.de", "Subject: Weitergeleitet", "", "Innen")
    return mail(
        "From: \"Meier, Anna\" <anna@x.de>", "To: team@x.de", "Subject: Termin", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"----=_NextPart_000_0010\"", "",
        "------=_NextPart_000_0010", "Content-Type: text/plain; charset=\"iso-8859-1\"",
        "Content-Transfer-Encoding: quoted-printable", "", "Anbei der Termin und die Mail von gestern.", "",
        "------=_NextPart_000_0010", "Content-Type: text/calendar; method=REQUEST; name=\"invite.ics\"",
        "Content-Transfer-Encoding: 8bit", "", "BEGIN:VCALENDAR", "METHOD:REQUEST", "END:VCALENDAR", "",
        "------=_NextPart_000_0010", "Content-Type: message/rfc822", "Content-Disposition: attachment", "",
        inner, "",
        "------=_NextPart_000_0010", "Content-Type: text/plain; charset=\"utf-8\"",
        "Content-Disposition: attachment", "Content-Transfer-Encoding: base64", "",
        b64("Protokoll ohne Namen äöü\r\n".encode()), "",
        "------=_NextPart_000_0010--", "")


@style("thunderbird_vcard_and_csv")
def _():
    return mail(
        "From: Karl <karl@example.org>", "To: Anna <anna@example.org>", "Subject: Kontakt",
        "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"------------A1B2\"", "",
        "--------------A1B2", "Content-Type: text/plain; charset=UTF-8; format=flowed",
        "Content-Transfer-Encoding: 7bit", "", "Meine Karte und die Liste.", "",
        "--------------A1B2", "Content-Type: text/x-vcard; charset=UTF-8; name=\"karl.vcf\"",
        "Content-Transfer-Encoding: base64", "Content-Disposition: attachment; filename=\"karl.vcf\"", "",
        b64("BEGIN:VCARD\r\nFN:Karl Übel\r\nEND:VCARD\r\n".encode()), "",
        "--------------A1B2", "Content-Type: text/csv; charset=windows-1252; name=\"liste.csv\"",
        "Content-Transfer-Encoding: quoted-printable", "", "Name;Stra=DFe\r\nM=FCller;Hauptstra=DFe 1", "",
        "--------------A1B2--", "")


@style("gmail_inline_image_and_unnamed_file")
def _():
    return mail(
        "MIME-Version: 1.0", "From: Zaid <zaid@example.com>", "To: x@example.com", "Subject: Bild",
        "Content-Type: multipart/mixed; boundary=\"000000000000mixed\"", "",
        "--000000000000mixed", "Content-Type: multipart/related; boundary=\"000000000000rel\"", "",
        "--000000000000rel", "Content-Type: multipart/alternative; boundary=\"000000000000alt\"", "",
        "--000000000000alt", "Content-Type: text/plain; charset=\"UTF-8\"", "", "[image: logo.png]", "",
        "--000000000000alt", "Content-Type: text/html; charset=\"UTF-8\"", "",
        "<div><img src=\"cid:ii_abc\" alt=\"logo.png\"></div>", "",
        "--000000000000alt--",
        "--000000000000rel", "Content-Type: image/png; name=\"logo.png\"", "Content-Disposition: inline; filename=\"logo.png\"",
        "Content-Transfer-Encoding: base64", "Content-ID: <ii_abc>", "X-Attachment-Id: ii_abc", "",
        b64(judge.PNG[:2000]),
        "--000000000000rel--",
        "--000000000000mixed", "Content-Type: application/octet-stream", "Content-Disposition: attachment",
        "Content-Transfer-Encoding: base64", "", b64(judge.PDF[:700]),
        "--000000000000mixed", "Content-Type: image/jpeg", "Content-Transfer-Encoding: base64", "",
        b64(judge.PNG[:500]),
        "--000000000000mixed--", "")


@style("apple_mail_pdf_inline")
def _():
    return mail(
        "From: Lena <lena@example.net>", "To: Tom <tom@example.net>", "Subject: Vertrag",
        "Mime-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"Apple-Mail=_A\"", "",
        "--Apple-Mail=_A", "Content-Transfer-Encoding: 7bit", "Content-Type: text/plain; charset=us-ascii", "",
        "Hier der Vertrag.", "",
        "--Apple-Mail=_A", "Content-Disposition: inline; filename=Vertrag.pdf",
        "Content-Type: application/pdf; x-unix-mode=0644; name=\"Vertrag.pdf\"", "Content-Transfer-Encoding: base64",
        "", b64(judge.PDF),
        "--Apple-Mail=_A", "Content-Transfer-Encoding: 7bit", "Content-Type: text/plain; charset=us-ascii", "",
        "", "Gruss, Lena", "",
        "--Apple-Mail=_A--", "")


def python_generated(policy):
    """A mail as Python's own generator writes it: related image, attached text, PDF and mail."""
    from email.message import EmailMessage
    message = EmailMessage(policy=policy)
    message["From"] = "Jörg Müller <joerg@example.de>"
    message["To"] = "Anna <anna@example.de>, bob@example.de"
    message["Subject"] = "Bericht für März – 5 €"
    message.set_content("Hallo Anna,\nder Bericht hängt an.\n")
    message.add_alternative("<p>Hallo Anna, <img src=\"cid:chart@x\"></p>", subtype="html")
    message.get_payload()[1].add_related(judge.PNG[:1500], "image", "png", cid="<chart@x>", filename="chart.png")
    message.add_attachment("Zeile 1\nZeile 2 ü\n", filename="notizen.txt")
    message.add_attachment(judge.PDF, maintype="application", subtype="pdf", filename="Bericht März.pdf")
    inner = EmailMessage(policy=policy)
    inner["Subject"] = "Vorige Mail"
    inner.set_content("Innen\n")
    message.add_attachment(inner)
    return message.as_bytes()


STYLES["python_generated_crlf"] = python_generated(email.policy.SMTP)
STYLES["python_generated_lf"] = python_generated(email.policy.default)


# ---- What the reader sees, by the model's rules ----

def addresses(message, name):
    try:
        header = message.get(name)
    except ValueError:
        # This reader refuses some names that the original holds (a line break in a name): nothing to compare then.
        return None
    if header is None or not hasattr(header, "addresses"):
        return []
    return [(" ".join(a.display_name.split()), a.addr_spec) for a in header.addresses if "@" in a.addr_spec]


def text_of(part):
    payload = part.get_payload(decode=True) or b""
    try:
        return payload.decode(part.get_content_charset() or "ascii")
    except (LookupError, UnicodeDecodeError):
        return payload.decode("latin-1")


def leaves(part):
    """The parts without children; an attached mail is one, as it is to the model."""
    if part.get_content_maintype() == "message" or not part.is_multipart():
        yield part
    else:
        for child in part.get_payload():
            yield from leaves(child)


KNOWN_ENCODINGS = ("7bit", "8bit", "binary", "base64", "quoted-printable")


def reader_view(raw):
    """People, subject, bodies and attachments as the model should take them from the mail."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    seen = {name: addresses(message, name) for name in ("from", "to", "cc", "bcc")}
    seen["subject"] = " ".join(str(message.get("subject", "")).split())
    bodies = {"plain": "", "html": ""}
    attachments = []
    for part in leaves(message):
        filename = part.get_filename()
        attached = part.get_content_disposition() == "attachment"
        if part.get_content_maintype() == "text" and not attached:
            subtype = part.get_content_subtype()
            body = subtype in ("plain", "html", "wpt")
            if body or not filename:
                text = text_of(part)
                if subtype in bodies and text.strip():
                    bodies[subtype] += normalized(text)
                if text.strip() or not filename:
                    continue
        if part.get_content_maintype() == "message":
            inner = part.get_payload()[0]
            content = ("message", str(inner["subject"]), normalized(inner.get_content()).strip())
        elif str(part.get("content-transfer-encoding", "7bit")).strip().lower() not in KNOWN_ENCODINGS:
            # The engine keeps a body of an encoding it does not know as it came, and so does the model.
            content = part.get_payload(decode=False).encode("latin-1")
        else:
            content = part.get_payload(decode=True)
        attachments.append((filename, content))
    seen["plain"] = bodies["plain"].strip()
    seen["html"] = bodies["html"].strip()
    seen["attachments"] = attachments
    return seen


def entries(listed):
    return listed["items"][:listed["listHelper"][0]]


def held_content(attachment):
    content = base64.b64decode(attachment["content"])
    if attachment["contentType"].lower() == "message":
        inner = email.message_from_bytes(content, policy=email.policy.default)
        return ("message", str(inner["subject"]), normalized(inner.get_content()).strip())
    return content


def model_view(held):
    seen = {name: [(" ".join(a["alias"].split()), a["address"]) for a in entries(held[key])]
            for name, key in (("from", "from"), ("to", "to"), ("cc", "cc"), ("bcc", "bcc"))}
    seen["subject"] = " ".join(held["subject"].split())
    seen["plain"] = normalized(held["plain"]).strip()
    seen["html"] = normalized(held["html"]).strip()
    seen["attachments"] = [(a["fileName"], held_content(a)) for a in entries(held["attachments"])]
    return seen


def compare_reading(name, raw, held, sent):
    if held["status"] != "parse 0 assemble 0":
        return [held["status"]]
    before, after = reader_view(raw), model_view(held)
    problems = ["%s: %r != %r" % (key, before[key], after[key])
                for key in ("from", "to", "cc", "bcc", "subject", "plain", "html")
                if before[key] is not None and before[key] != after[key]]
    # Reading the model from the parts must leave them as they were parsed.
    original, resent = judge.view(raw), judge.view(sent)
    problems += [("sent %s: %r != %r" % (key, original[key], resent.get(key)))[:600]
                 for key in original if original[key] is not None and original[key] != resent.get(key)]
    expected = before["attachments"]
    kept = after["attachments"]
    if sorted(repr(c) for _, c in expected) != sorted(repr(c) for _, c in kept):
        problems.append("attachment contents: %d in the mail, %d in the model, or their bytes differ"
                        % (len(expected), len(kept)))
    named = sorted(" ".join(n.split()) for n, _ in expected if n)
    if not all(n.strip() for n, _ in kept):
        problems.append("an attachment without a name: %r" % [n for n, _ in kept])
    elif [n for n in named if n not in [" ".join(k.split()) for k, _ in kept]]:
        problems.append("file names: %r not all in %r" % (named, [k for k, _ in kept]))
    return problems


def compare_writing(held, written):
    """The written mail against the model it came from."""
    if held["status"] != "assemble 0":
        return [held["status"]]
    message = email.message_from_bytes(written, policy=email.policy.default)
    problems = []
    model = model_view(held)
    for name in ("from", "to", "cc", "bcc"):
        # The converter writes address lists in reverse order, as hosts have always received them.
        if addresses(message, name) != list(reversed(model[name])):
            problems.append("%s: %r != reversed %r" % (name, addresses(message, name), model[name]))
    subject = " ".join(str(message.get("subject", "")).split())
    if subject != model["subject"]:
        problems.append("subject: %r != %r" % (subject, model["subject"]))
    bodies = {"plain": [], "html": [], "wpt": []}
    inline, attached = [], []
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            attached.append((part.get_filename(), part.get_payload(decode=True)))
        elif part.get_content_disposition() == "inline":
            inline.append((part.get_filename(), part["content-id"], part.get_payload(decode=True)))
        elif part.get_content_maintype() == "text":
            bodies[part.get_content_subtype()].append(normalized(text_of(part)))
    for key, subtype in (("plain", "plain"), ("html", "html"), ("rtf", "wpt")):
        text = normalized(held[key]).strip()
        # The plain part is always written, with a blank when the model has no plain text.
        if [b.strip() for b in bodies[subtype]] != ([text] if text or key == "plain" else []):
            problems.append("%s: %r != %r" % (key, bodies[subtype], text))
    held_attachments = entries(held["attachments"])
    want_attached = [(a["fileName"], base64.b64decode(a["content"])) for a in held_attachments if not a["embedded"]]
    want_inline = [(a["fileName"], "<%s>" % a["contentID"], base64.b64decode(a["content"]))
                   for a in held_attachments if a["embedded"]]
    # Line breaks in a name are written as blanks, so names compare by their words.
    attached = [(" ".join((n or "").split()), c) for n, c in attached]
    want_attached = [(" ".join(n.split()), c) for n, c in want_attached]
    if attached != want_attached:
        problems.append("attachments: %r != %r" % ([(n, len(c or b"")) for n, c in attached],
                                                   [(n, len(c)) for n, c in want_attached]))
    if inline != want_inline:
        problems.append("embedded: %r != %r" % ([(n, i, len(c or b"")) for n, i, c in inline],
                                                [(n, i, len(c)) for n, i, c in want_inline]))
    if message.get("x-evil") or b"\r\nBcc: evil" in written:
        problems.append("injected header fields")
    if any(len(line) > 998 for line in written.split(CRLF)):
        problems.append("lines over 998 bytes")
    if written.replace(CRLF, b"").count(b"\n") or written.replace(CRLF, b"").count(b"\r"):
        problems.append("bare line ends")
    return problems


def main():
    tool = sys.argv[1:]
    mails = {name: raw for name, (raw, readable) in judge.CASES.items() if readable}
    mails.update(STYLES)
    failures = checked = 0
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in"), os.path.join(folder, "out")
        os.mkdir(source)
        os.mkdir(target)
        for name, raw in mails.items():
            with open(os.path.join(source, name + ".eml"), "wb") as f:
                f.write(raw)
        subprocess.run(tool + [source, target], check=True)
        for file in sorted(os.listdir(target)):
            if not file.endswith(".json"):
                continue
            name = file[:-len(".json")]
            with open(os.path.join(target, file), encoding="ascii") as f:
                held = json.load(f)
            if name in mails:
                with open(os.path.join(target, name + ".sent"), "rb") as f:
                    problems = compare_reading(name, mails[name], held, f.read())
            else:
                with open(os.path.join(target, name + ".eml"), "rb") as f:
                    problems = compare_writing(held, f.read())
            checked += 1
            if problems:
                failures += 1
                print("FAIL %s:\n  %s" % (name, "\n  ".join(p[:1500] for p in problems)))
        missing = [name for name in mails if not os.path.exists(os.path.join(target, name + ".json"))]
        if missing or not any(file.startswith("model_") for file in os.listdir(target)):
            print("FAIL: the tool left out %r, or wrote no mail of its own" % missing)
            failures += 1
    print("%d judged, %d failed" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
