#!/usr/bin/env python3
"""Round trips judged by an independent parser: Python's email package must read the same people, subject, bodies,
file names and attachment bytes from the mail the engine wrote as from the original, unless the engine reported
failure. Usage: roundtrip_judge.py TOOL [EMULATOR...]"""
import base64
import email
import email.policy
import os
import subprocess
import sys
import tempfile

CRLF = b"\r\n"


def mail(*lines):
    return CRLF.join(line.encode("latin-1") if isinstance(line, str) else line for line in lines)


def b64(data, width=76):
    text = base64.b64encode(data)
    return CRLF.join(text[i:i + width] for i in range(0, len(text), width))


PNG = bytes(range(256)) * 40
PDF = b"%PDF-1.4\r\n" + bytes(range(128, 256)) * 300 + b"\r\n%%EOF\r\n"

CASES = {}


MODEL_CASES = set()


def case(name, expect_ok=True, model=False):
    """model: the mail also goes through the mail model, which keeps people, subject, bodies and attachments."""
    def register(build):
        CASES[name] = (build(), expect_ok)
        if model:
            MODEL_CASES.add(name)
        return build
    return register


@case("outlook_alternative", model=True)
def _():
    return mail(
        "From: =?iso-8859-1?Q?M=FCller=2C_Hans?= <hans.mueller@example.de>",
        "To: \"Schmidt, Eva\" <eva@example.de>, bob@example.com",
        "Cc: =?utf-8?B?SsO2cmc=?= <joerg@example.de>",
        "Subject: =?iso-8859-1?Q?Angebot_f=FCr_B=FCrom=F6bel?=",
        "Date: Tue, 12 Jan 2021 10:15:00 +0100",
        "Message-ID: <000001d6e8c1$aa$bb@example.de>",
        "MIME-Version: 1.0",
        "Content-Type: multipart/alternative;",
        "\tboundary=\"----=_NextPart_000_0001_01D6E8C1.12345678\"",
        "X-Mailer: Microsoft Outlook 16.0",
        "",
        "This is a multipart message in MIME format.",
        "",
        "------=_NextPart_000_0001_01D6E8C1.12345678",
        "Content-Type: text/plain;",
        "\tcharset=\"iso-8859-1\"",
        "Content-Transfer-Encoding: quoted-printable",
        "",
        "Sehr geehrte Frau Schmidt,=0D=0A",
        "anbei unser Angebot f=FCr die B=FCrom=F6bel. Der Preis betr=E4gt 5 =80 pro =",
        "St=FCck.",
        "",
        "------=_NextPart_000_0001_01D6E8C1.12345678",
        "Content-Type: text/html;",
        "\tcharset=\"iso-8859-1\"",
        "Content-Transfer-Encoding: quoted-printable",
        "",
        "<html><body><p>Sehr geehrte Frau Schmidt,</p><p>anbei unser Angebot f=FCr =",
        "die B=FCrom=F6bel.</p></body></html>",
        "",
        "------=_NextPart_000_0001_01D6E8C1.12345678--",
        "")


@case("outlook_related_attachments", model=True)
def _():
    return mail(
        "From: \"Dr. A. Meier\" <meier@example.de>",
        "To: team@example.de",
        "Subject: Rechnung Nr. 5 vom 3. Mai",
        "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"outer\"",
        "",
        "--outer",
        "Content-Type: multipart/related; type=\"text/html\"; boundary=\"rel\"",
        "",
        "--rel",
        "Content-Type: text/html; charset=\"utf-8\"",
        "Content-Transfer-Encoding: base64",
        "",
        b64("<html><body><img src=\"cid:logo@01D6\">Grüße aus Köln ✓</body></html>".encode()),
        "--rel",
        "Content-Type: image/png; name=\"logo.png\"",
        "Content-Transfer-Encoding: base64",
        "Content-ID: <logo@01D6>",
        "Content-Disposition: inline; filename=\"logo.png\"",
        "",
        b64(PNG),
        "--rel--",
        "",
        "--outer",
        "Content-Type: application/pdf; name=\"=?utf-8?B?UmVjaG51bmcgTsO8cm5iZXJnLnBkZg==?=\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; filename=\"=?utf-8?B?UmVjaG51bmcgTsO8cm5iZXJnLnBkZg==?=\"",
        "",
        b64(PDF),
        "--outer--",
        "")


@case("thunderbird_flowed_rfc2231", model=True)
def _():
    return mail(
        "Subject: Re: Treffen am =?UTF-8?Q?Montag_=E2=80=93_neue_Zeit?=",
        "To: Anna <anna@example.org>",
        "From: Karl <karl@example.org>",
        "Message-ID: <1b2c3d4e-aaaa@example.org>",
        "Date: Mon, 11 Jan 2021 09:00:00 +0100",
        "User-Agent: Mozilla/5.0 Thunderbird/78.6.0",
        "MIME-Version: 1.0",
        "Content-Type: multipart/mixed;",
        " boundary=\"------------0A1B2C3D4E5F60718293A4B5\"",
        "Content-Language: de-DE",
        "",
        "This is a multi-part message in MIME format.",
        "--------------0A1B2C3D4E5F60718293A4B5",
        "Content-Type: text/plain; charset=utf-8; format=flowed",
        "Content-Transfer-Encoding: 8bit",
        "",
        "Hallo Anna, ",
        "die neue Zeit ist 10 Uhr – bis dann.".encode(),
        "",
        "> zitierter Text",
        "",
        "--------------0A1B2C3D4E5F60718293A4B5",
        "Content-Type: text/plain; charset=UTF-8;",
        " name=\"=?UTF-8?Q?Notizen_=C3=BCber_das_Treffen=2Etxt?=\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment;",
        " filename*0*=UTF-8''%4E%6F%74%69%7A%65%6E%20%C3%BC%62%65%72%20%64%61%73;",
        " filename*1*=%20%54%72%65%66%66%65%6E%2E%74%78%74",
        "",
        b64("Zeile eins\r\nZeile zwei mit ü\r\n".encode()),
        "",
        "--------------0A1B2C3D4E5F60718293A4B5--",
        "")


@case("apple_mail_inline", model=True)
def _():
    return mail(
        "From: Lena Vogel <lena@example.net>",
        "Content-Type: multipart/mixed; boundary=\"Apple-Mail=_5F3E1A2B-0C4D-4E5F-8A9B-0123456789AB\"",
        "Mime-Version: 1.0 (Mac OS X Mail 14.0 \\(3654.40.0.2.32\\))",
        "Subject: Fotos vom Wochenende",
        "Date: Sun, 10 Jan 2021 18:30:00 +0100",
        "To: Tom <tom@example.net>",
        "",
        "",
        "--Apple-Mail=_5F3E1A2B-0C4D-4E5F-8A9B-0123456789AB",
        "Content-Transfer-Encoding: quoted-printable",
        "Content-Type: text/plain;",
        "\tcharset=utf-8",
        "",
        "Hier sind die Fotos =E2=80=93 sch=C3=B6n war=E2=80=99s!",
        "",
        "--Apple-Mail=_5F3E1A2B-0C4D-4E5F-8A9B-0123456789AB",
        "Content-Disposition: inline;",
        "\tfilename=IMG_0042.jpg",
        "Content-Type: image/jpeg;",
        "\tx-unix-mode=0644;",
        "\tname=\"IMG_0042.jpg\"",
        "Content-Transfer-Encoding: base64",
        "",
        b64(PNG[:3000]),
        "--Apple-Mail=_5F3E1A2B-0C4D-4E5F-8A9B-0123456789AB--",
        "")


@case("webmail_alternative_base64", model=True)
def _():
    return mail(
        "MIME-Version: 1.0",
        "Date: Fri, 8 Jan 2021 12:00:00 +0000",
        "Message-ID: <CAF=abc123@mail.example.com>",
        "Subject: =?UTF-8?B?UGFydHkg8J+OiSBhbSBTYW1zdGFn?=",
        "From: =?UTF-8?B?WmHDr2Q=?= <zaid@example.com>",
        "To: undisclosed-recipients:;",
        "Bcc: x@example.com",
        "List-Unsubscribe: <https://x.example.com/u;id=1>, <mailto:u@example.com?subject=unsubscribe>",
        "Content-Type: multipart/alternative; boundary=\"000000000000a1b2c3d4e5f6\"",
        "",
        "--000000000000a1b2c3d4e5f6",
        "Content-Type: text/plain; charset=\"UTF-8\"",
        "Content-Transfer-Encoding: base64",
        "",
        b64("Kommt alle! 🎉\r\nZaïd\r\n".encode()),
        "--000000000000a1b2c3d4e5f6",
        "Content-Type: text/html; charset=\"UTF-8\"",
        "Content-Transfer-Encoding: quoted-printable",
        "",
        "<div dir=3D\"ltr\">Kommt alle! =F0=9F=8E=89<br>Za=C3=AFd</div>",
        "",
        "--000000000000a1b2c3d4e5f6--",
        "")


@case("lf_line_ends", model=True)
def _():
    return b"\n".join([
        b"From: a@example.com", b"To: b@example.com", b"Subject: LF only",
        b"MIME-Version: 1.0", b"Content-Type: multipart/mixed; boundary=zz", b"",
        b"--zz", b"Content-Type: text/plain; charset=utf-8", b"", "Zeile 1 äöü".encode(), b"Zeile 2", b"",
        b"--zz", b"Content-Type: application/octet-stream; name=data.bin", b"Content-Transfer-Encoding: base64", b"",
        b64(PDF[:500]).replace(CRLF, b"\n"), b"--zz--", b""])


@case("header_free_text", model=True)
def _():
    return mail(
        "From: \"Dr. A. Meier\" <m@x.de>",
        "To: a@x.de, \"Meier; Hans\" <m2@x.de>, =?utf-8?Q?J=C3=B6rg?= <j@x.de>",
        "Cc: \"Firma: Einkauf\" <e@x.de>, \"e@evil.de, Bob\" <bob@x.de>, =?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x.de>",
        "Subject: Angebot 27\" Monitor",
        "Keywords: Rechnung Nr. 5 vom 3. Mai",
        "Content-Type: text/plain; charset=us-ascii (plain text)",
        "Content-Transfer-Encoding: 7bit (old)",
        "",
        "Body")


@case("utf16_part_header")
def _():
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: UTF-16", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1",
        "Content-Type: text/plain; charset=UTF-16LE; name=\"notes.txt\"",
        "Content-Transfer-Encoding: base64",
        "Content-Description: Notes for the meeting",
        "",
        b64("Grüße ✓\r\n".encode("utf-16-le")),
        "--b1--", "")


@case("unencodable_header_text", model=True)
def _():
    return mail(
        "From: =?utf-8?B?8J+YgCBTbWlsZXk=?= <s@x.de>", "To: b@x.de",
        "Subject: =?utf-8?Q?5_=E2=82=AC_und_=F0=9F=98=80?=",
        "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: text/plain; charset=us-ascii", "", "plain", "--b1--", "")


@case("split_character_words", model=True)
def _():
    # "ü" split between two adjacent words of one charset.
    return mail("From: a@x.de", "To: b@x.de", "Subject: =?utf-8?Q?Gr=C3?= =?utf-8?Q?=BC=C3=9Fe?=", "", "x")


@case("injection_in_decoded_text")
def _():
    return mail(
        "From: a@x.de", "To: =?utf-8?Q?Bob=0D=0ABcc:_evil@x.de?= <bob@x.de>",
        "Subject: =?utf-8?Q?Hello=0D=0ABcc:_evil@x.de?=",
        "Return-Path: <>",
        "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: application/octet-stream; name=\"=?utf-8?Q?a=0D=0AX-Evil:_1.txt?=\"",
        "Content-Transfer-Encoding: base64", "", b64(b"data"), "--b1--", "")


@case("raw_utf8_subject", model=True)
def _():
    return CRLF.join([b"From: a@x.de", b"To: b@x.de", "Subject: Grüße aus Köln – 5 €".encode(), b"", b"Text"])


@case("non_ascii_address", expect_ok=False)
def _():
    return mail("From: a@x.de", "To: j\xf6rg@x.de", "Subject: x", "", "x")


@case("long_tokens", model=True)
def _():
    name = "Quartalsbericht_" + "_".join(["Abteilung%02d" % i for i in range(12)]) + ".pdf"
    return mail(
        "From: a@x.de", "To: b@x.de",
        "Subject: " + " ".join(["Wort%d" % i for i in range(60)]) + " " + " ".join(["=?iso-8859-1?Q?=FCber?="] * 30),
        "X-Link: https://example.com/" + "a1b2c3d4" * 30 + "?q=1",
        "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: application/pdf; name=\"%s\"" % name,
        "Content-Disposition: attachment; filename=\"%s\"" % name,
        "Content-Transfer-Encoding: base64", "", b64(PDF[:200]), "--b1--", "")


@case("labels_of_unconverted_parts")
def _():
    # 8-bit text without a charset is no longer unconverted: it gets the charset it is in, which this judge cannot
    # know (see the table of SendSMTPMail's text cases).
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: csv", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: text/plain; charset=x-unknown-set", "Content-Transfer-Encoding: 8bit", "",
        "Bytes \xe4\xf6\xfc", "",
        "--b1", "Content-Type: text/csv; charset=windows-1252; name=\"liste.csv\"",
        "Content-Disposition: attachment; filename=\"liste.csv\"", "Content-Transfer-Encoding: 8bit", "",
        "Name;Stra\xdfe\r\nM\xfcller;Hauptstra\xdfe 1", "",
        "--b1--", "")


@case("digest_of_mails")
def _():
    # A digest's parts without Content-Type are mails (RFC 2046, 5.1.5), not text.
    return mail(
        "From: list@x.de", "To: b@x.de", "Subject: Digest Nr. 5", "MIME-Version: 1.0",
        "Content-Type: multipart/digest; boundary=\"d\"", "",
        "--d", "", "From: c@x.de", "To: list@x.de", "Subject: Eins", "", "Erster Text", "",
        "--d", "", "From: e@x.de", "Subject: Zwei", "", "Zweiter Text", "",
        "--d", "Content-Type: text/plain", "", "Ende der Sammlung", "",
        "--d--", "")


@case("body_encodings")
def _():
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: encodings", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: application/octet-stream; name=\"odd.bin\"", "Content-Transfer-Encoding: base64", "",
        "YWJjZA", "",
        "--b1", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable", "",
        "trailing blanks  =", "", "line with tab\t", "end", "",
        "--b1", "Content-Type: application/octet-stream; name=\"lf.bin\"", "Content-Transfer-Encoding: base64", "",
        b64(b"a\nb\rc\x00d" + b"x" * 1200), "",
        "--b1", "Content-Type: application/x-uu; name=\"u.uue\"", "Content-Transfer-Encoding: x-uuencode", "",
        "begin 644 u.txt", "#86)C", "`", "end", "",
        "--b1--", "")


@case("attached_message_and_signed")
def _():
    inner = mail("From: c@x.de", "To: d@x.de", "Subject: Inner", "", "Inner body")
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: fwd", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "--b1", "Content-Type: message/rfc822", "", inner, "",
        "--b1", "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256; boundary=\"s1\"", "",
        "--s1", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 7bit", "", "Signed   text  ", "",
        "--s1", "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"", "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; filename=\"smime.p7s\"", "", b64(PNG[:300]), "",
        "--s1--", "",
        "--b1--", "")


@case("boundary_at_buffer_edge", model=True)
def _():
    head = mail("From: a@x.de", "To: b@x.de", "Subject: edge", "MIME-Version: 1.0",
                "Content-Type: multipart/mixed; boundary=b", "", "--b",
                "Content-Type: application/octet-stream; name=\"big.bin\"", "Content-Transfer-Encoding: 8bit", "", "")
    return head + b"z" * 65528 + mail("", "--b", "Content-Type: text/plain", "", "second", "--b--", "")


@case("unclosed_inner_multipart", model=True)
def _():
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: unclosed", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"outer\"", "",
        "--outer", "Content-Type: multipart/alternative; boundary=\"inner\"", "",
        "--inner", "Content-Type: text/plain", "", "inner text", "",
        "--outer", "Content-Type: application/octet-stream; name=\"sibling.bin\"", "Content-Transfer-Encoding: base64", "",
        b64(b"sibling"), "--outer--", "")


@case("plain_text_signature", model=True)
def _():
    return mail(
        "Date: Wed, 13 Jan 2021 08:00:00 +0100", "From: Uwe Brandt <uwe@example.org>", "To: list@example.org",
        "Subject: Re: [list] Termin", "Message-ID: <20210113070000.GA1234@example.org>",
        "In-Reply-To: <abc@example.org>", "References: <abc@example.org>", "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=us-ascii", "Content-Disposition: inline", "User-Agent: Mutt/1.10.1", "",
        "On Tue, Jan 12, 2021 at 10:00:00AM +0100, Eva wrote:", "> Passt Donnerstag?", "", "Ja, passt.", "",
        "-- ", "Uwe", "")


@case("odd_charsets", model=True)
def _():
    parts = [("koi8-r", "Привет из Москвы"), ("iso-2022-jp", "日本語のテキスト"), ("big5", "繁體中文"),
             ("euc-kr", "한국어 텍스트"), ("gb2312", "简体中文"), ("shift_jis", "シフトJIS"), ("windows-1251", "Київ"),
             ("iso-8859-2", "Zażółć gęślą jaźń"), ("iso-8859-7", "Ελληνικά")]
    lines = ["From: =?koi8-r?B?8NLJ18XU?= <ivan@example.ru>", "To: =?iso-2022-jp?B?GyRCRnxLXBsoQg==?= <taro@example.jp>",
             "Subject: =?big5?B?wmPF6aSkpOU=?= =?euc-kr?B?x9GxuQ==?=", "MIME-Version: 1.0",
             "Content-Type: multipart/mixed; boundary=\"cs\"", ""]
    for charset, text in parts:
        encoding = "7bit" if charset == "iso-2022-jp" else "base64"
        body = text.encode(charset)
        lines += ["--cs", "Content-Type: text/plain; charset=\"%s\"" % charset, "Content-Transfer-Encoding: " + encoding,
                  "", body if encoding == "7bit" else b64(body)]
    lines += ["--cs", "Content-Type: application/octet-stream; name=\"=?shift_jis?B?g1aDdIFngmmCaILy?=\"",
              "Content-Disposition: attachment; filename*=koi8-r''%F0%D2%C9%D7%C5%D4.bin",
              "Content-Transfer-Encoding: base64", "", b64(b"\x00\x01\x02"), "--cs--", ""]
    return mail(*lines)


@case("pgp_signed_top")
def _():
    return mail(
        "From: Karl <karl@example.org>", "To: Anna <anna@example.org>", "Subject: Signiert", "MIME-Version: 1.0",
        "Content-Type: multipart/signed; micalg=pgp-sha256;", " protocol=\"application/pgp-signature\";",
        " boundary=\"sig42\"", "",
        "This is an OpenPGP/MIME signed message (RFC 4880 and 3156)", "--sig42",
        "Content-Type: text/plain; charset=utf-8; format=flowed", "Content-Transfer-Encoding: quoted-printable", "",
        "Gr=C3=BC=C3=9Fe   ", "mit Leerzeichen am Ende  ", "", "--sig42",
        "Content-Type: application/pgp-signature; name=\"signature.asc\"",
        "Content-Disposition: attachment; filename=\"signature.asc\"", "",
        "-----BEGIN PGP SIGNATURE-----", "", "iQEzBAEBCAAdFiEE", "-----END PGP SIGNATURE-----", "", "--sig42--", "")


@case("long_body_lines", model=True)
def _():
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: lange Zeilen", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"ll\"", "",
        "--ll", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 8bit", "",
        ("Wörter " * 500).encode(), "",
        "--ll", "Content-Type: text/html; charset=us-ascii", "Content-Transfer-Encoding: 7bit", "",
        "<p>" + "x" * 2500 + "</p>", "",
        "--ll--", "")


@case("qp_soft_break_before_delimiter", model=True)
def _():
    return mail(
        "From: a@x.de", "To: b@x.de", "Subject: soft", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"sb\"", "",
        "--sb", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable", "",
        "Hello wor=", "ld=", "--sb--", "")


@case("long_names_and_subject", model=True)
def _():
    # Through the model the mail is written with short header lines, so every name and the subject are folded.
    return mail(
        "From: =?utf-8?Q?M=C3=BCller-L=C3=BCdenscheidt_GmbH_&_Co._KG_=E2=80=93_Buchhaltung_S=C3=BCd_und_Nord?=" +
        " <buchhaltung@example.de>",
        "To: \"Dr. A. Meier, Abteilung " + "x" * 90 + "\" <m@x.de>, " +
        ", ".join("=?iso-8859-1?Q?Empf=E4nger_Nummer_%d=2C_Vertrieb?= <e%d@x.de>" % (i, i) for i in range(6)),
        "Subject: " + " ".join(["Rechnung", "=?iso-8859-1?Q?f=FCr_B=FCrom=F6bel?=", "\"Modell 27\"", "Nr. 5"] * 12),
        "MIME-Version: 1.0", "Content-Type: text/plain; charset=iso-8859-1", "", "Text", "")


@case("short_names_near_the_line_end", model=True)
def _():
    # Through the model the addresses are written in another order, so a short encoded name falls near a line's end:
    # it must not be cut there into two words, which some readers take for two words of the name.
    return mail(
        "From: =?utf-8?b?VGV4dCBHcsO8w59l?= <f25@example.com>",
        "To: =?utf-8?b?0J/RgNC40LLQtdGC?= <t0@example.org>, plain <t1@example.org>,", " Text <t2@example.org>",
        "Subject: s", "MIME-Version: 1.0", "Content-Type: text/plain; charset=utf-8", "", "Text", "")


@case("deep_nesting", expect_ok=False)
def _():
    lines = ["From: a@x.de", "To: b@x.de", "Subject: deep", "MIME-Version: 1.0"]
    for i in range(150):
        lines += ["Content-Type: multipart/mixed; boundary=\"d%d\"" % i, "", "--d%d" % i]
    lines += ["Content-Type: text/plain", "", "x", ""]
    return mail(*lines)


# ---- What the reader sees ----

def signed_spans(raw):
    """Where the bodies of multipart/signed parts lie: from their first delimiter to the end of the closing one."""
    spans = []
    for part in email.message_from_bytes(raw).walk():
        if part.get_content_type() == "multipart/signed" and part.get_boundary():
            delimiter = b"--" + part.get_boundary().encode()
            start = raw.find(delimiter + CRLF)
            end = raw.find(delimiter + b"--", start)
            if start >= 0 and end > start:
                spans.append((start, end + len(delimiter) + 2))
    return spans


def normalized(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def view(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    seen = {}
    for name in ("from", "sender", "to", "cc", "bcc", "reply-to"):
        try:
            header = message.get(name)
        except ValueError:
            # The original may hold what this reader refuses (a line break in a name); nothing to compare then.
            seen[name] = None
            continue
        if header is not None and hasattr(header, "addresses"):
            seen[name] = [(" ".join(a.display_name.split()), a.addr_spec) for a in header.addresses if "@" in a.addr_spec]
    subject = message.get("subject")
    seen["subject"] = " ".join(str(subject).replace("\r", " ").replace("\n", " ").split()) if subject else ""
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        if filename:
            filename = " ".join(filename.replace("\r", " ").replace("\n", " ").split())
        if part.get_content_maintype() == "text" and not filename:
            payload = part.get_payload(decode=True) or b""
            charset = part.get_content_charset()
            try:
                body = normalized(payload.decode(charset or "ascii"))
            except (LookupError, UnicodeDecodeError):
                body = payload
            if isinstance(body, bytes):
                body = body.replace(b"\r\n", b"\n")
        elif part.get_content_type() == "message/rfc822" or part.get_content_maintype() == "message":
            body = normalized(part.as_string())
            inner = part.get_payload()
            body = str(inner[0]["subject"]) + "|" + normalized(inner[0].get_content()) if isinstance(inner, list) else body
        else:
            body = part.get_payload(decode=True)
        parts.append((part.get_content_type(), filename, body))
    seen["parts"] = parts
    return seen


def model_view(raw):
    """What the mail model keeps: people, subject, the plain and HTML bodies, the attachments' names and bytes."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    seen = {}
    for name in ("from", "to", "cc", "bcc"):
        header = message.get(name)
        seen[name] = sorted((" ".join(a.display_name.split()), a.addr_spec) for a in header.addresses) if header else []
    seen["subject"] = str(message.get("subject", ""))
    bodies = {"plain": "", "html": ""}
    names, contents = [], []
    for part in message.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        attached = part.get_content_disposition() == "attachment"
        if part.get_content_type() in ("text/plain", "text/html") and not attached:
            payload = part.get_payload(decode=True) or b""
            try:
                text = payload.decode(part.get_content_charset() or "ascii")
            except (LookupError, UnicodeDecodeError):
                text = payload.decode("latin-1")
            bodies[part.get_content_subtype()] += normalized(text)
            continue
        if filename:
            names.append(filename)
        contents.append(part.get_payload(decode=True))
    seen["plain"] = bodies["plain"].strip()
    seen["html"] = bodies["html"].strip()
    seen["names"] = sorted(names)
    seen["contents"] = sorted(contents)
    return seen


def mutations(count, seed=7):
    """Damaged copies of the small cases: bytes changed, inserted, cut out, the mail cut short."""
    import random
    rng = random.Random(seed)
    pieces = [b"\r\n", b"\n", b"\r", b"--", b"=?utf-8?B?", b"?=", b'"', b"(", b"<", b";", b"=", b"\t", b"*0*=", b"\x00"]
    small = [raw for raw, _ in CASES.values() if len(raw) < 100000]
    damaged = {}
    for i in range(count):
        data = bytearray(small[i % len(small)])
        for _ in range(rng.randint(1, 12)):
            at = rng.randrange(len(data)) if data else 0
            kind = rng.random()
            if kind < 0.3 and data:
                data[at] = rng.randrange(256)
            elif kind < 0.6:
                data[at:at] = rng.choice(pieces)
            elif kind < 0.85 and data:
                del data[at:at + rng.randint(1, 50)]
            else:
                del data[at:]
        damaged["damaged_%03d" % i] = bytes(data)
    return damaged


def run(tool, cases, model, mails=None):
    """Writes the cases, runs the tool over them, and answers {name: (status, written)}."""
    results = {}
    mails = mails or {name: CASES[name][0] for name in cases}
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in"), os.path.join(folder, "out")
        os.mkdir(source)
        os.mkdir(target)
        for name in cases:
            with open(os.path.join(source, name + ".eml"), "wb") as f:
                f.write(mails[name])
        subprocess.run(tool + [source, target] + (["model"] if model else []), check=True, stdout=subprocess.DEVNULL)
        for name in cases:
            with open(os.path.join(target, name + ".status")) as f:
                status = f.read().strip()
            with open(os.path.join(target, name + ".eml"), "rb") as f:
                results[name] = (status, f.read())
    return results


def main():
    tool = sys.argv[1:]
    failures = 0
    for name, (status, written) in sorted(run(tool, MODEL_CASES, True).items()):
        problems = [] if status == "parse 0 assemble 0" else [status]
        if not problems:
            before, after = model_view(CASES[name][0]), model_view(written)
            problems = ["%s: %r != %r" % (key, before[key], after[key]) for key in before if before[key] != after[key]]
        if problems:
            failures += 1
            print("FAIL model %s:\n  %s" % (name, "\n  ".join(p[:1500] for p in problems)))
    # Damaged mails are parsed and written, or refused, but never crash the engine or the model.
    damaged = mutations(300)
    for model in (False, True):
        for name, (status, _) in run(tool, damaged, model, damaged).items():
            if not (status.startswith("parse ") or status.startswith("exception ")):
                failures += 1
                print("FAIL %s %s: %s" % ("model" if model else "engine", name, status))
    engine = run(tool, CASES, False)
    for name, (raw, expect_ok) in CASES.items():
        status, written = engine[name]
        ok = status == "parse 0 assemble 0"
        if not expect_ok:
            if ok:
                failures += 1
                print("FAIL %s: expected a reported failure, got %s" % (name, status))
            continue
        if not ok:
            failures += 1
            print("FAIL %s: %s" % (name, status))
            continue
        before, after = view(raw), view(written)
        long_lines = [line for line in written.split(CRLF) if len(line) > 998]
        bare = written.replace(CRLF, b"").count(b"\n") + written.replace(CRLF, b"").count(b"\r")
        problems = []
        injected = [n for n in ("x-evil",) if email.message_from_bytes(written).get(n)]
        if injected or (b"\r\nBcc:" in written and b"\r\nBcc:" not in raw):
            problems.append("injected header fields")
        for key in before:
            if before[key] is not None and before[key] != after.get(key):
                problems.append("%s: %r != %r" % (key, before[key], after.get(key)))
        for start, end in signed_spans(raw):
            if raw[start:end] not in written:
                problems.append("a signed body changed")
        if long_lines:
            problems.append("%d lines over 998 bytes" % len(long_lines))
        if bare:
            problems.append("%d bare line ends" % bare)
        if problems:
            failures += 1
            print("FAIL %s:\n  %s" % (name, "\n  ".join(p[:2000] for p in problems)))
    print("%d passed, %d failed" % (len(CASES) + len(MODEL_CASES) + 600 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
