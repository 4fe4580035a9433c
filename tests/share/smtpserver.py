"""A real SMTP server for the mail tests: Debian's aiosmtpd on 127.0.0.1, AUTH LOGIN required.

Usage: /usr/bin/python3 smtpserver.py MODE FOLDER LOGIN PASSWORD [CERT KEY]
  MODE  plain     no TLS at all
        starttls  TLS offered with STARTTLS; nothing but EHLO and STARTTLS before it
        tls       TLS from the first byte
Prints "PORT <number>" once it listens. Each message it accepts is written to FOLDER as
<n>.eml, and as <n>.json with the envelope and what Python's email package reads in it.
"""

import asyncio
import email
import hashlib
import json
import logging
import os
import ssl
import sys
import warnings
from email import policy

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# The server's own remarks (AUTH over a plain connection, deprecations) are no news here.
warnings.simplefilter("ignore")
logging.getLogger("mail.log").setLevel(logging.ERROR)

mode, folder, login, password = sys.argv[1:5]
certificate = sys.argv[5:7]


def addresses(message, field):
    header = message[field]
    if header is None:
        return []
    return [[address.display_name, address.addr_spec] for address in header.addresses]


def describe(content):
    message = email.message_from_bytes(content, policy=policy.default)
    text = None
    attachments = []
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            data = part.get_payload(decode=True)
            attachments.append({"filename": part.get_filename(), "size": len(data),
                                "sha256": hashlib.sha256(data).hexdigest()})
        elif part.get_content_type() == "text/plain" and text is None:
            text = part.get_content().replace("\r\n", "\n")
    date = message["Date"]
    return {
        "subject": str(message["Subject"]),
        "from": addresses(message, "From"),
        "replyTo": addresses(message, "Reply-To"),
        "to": addresses(message, "To"),
        "headers": list(message.keys()),
        "date": date.datetime.isoformat() if date is not None and date.datetime else None,
        "contentType": message.get_content_type(),
        "text": text,
        "attachments": attachments,
        "defects": [type(defect).__name__ for part in message.walk() for defect in part.defects],
    }


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(folder, str(self.count))
        with open(base + ".eml", "wb") as out:
            out.write(envelope.content)
        record = describe(envelope.content)
        record.update({
            "mailFrom": envelope.mail_from,
            "mailOptions": envelope.mail_options,
            "rcptTos": envelope.rcpt_tos,
            "login": session.auth_data,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
        })
        # Written whole under another name first: a test that sees the file may read it.
        with open(base + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out, ensure_ascii=False)
        os.replace(base + ".part", base + ".json")
        return "250 2.0.0 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, data):
    accepted = (mechanism == "LOGIN" and isinstance(data, LoginPassword)
                and data.login.decode() == login and data.password.decode() == password)
    return AuthResult(success=accepted, auth_data=data.login.decode() if accepted else None)


async def main():
    context = None
    if mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*certificate)
    handler = Handler()

    def protocol():
        options = {"hostname": "mail.test", "authenticator": authenticate, "auth_required": True,
                   "auth_require_tls": mode == "starttls"}
        if mode == "starttls":
            options.update(tls_context=context, require_starttls=True)
        return SMTP(handler, **options)

    server = await asyncio.get_running_loop().create_server(
        protocol, "127.0.0.1", 0, ssl=context if mode == "tls" else None)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
