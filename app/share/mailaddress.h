#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The forms of mail addresses the studio takes (RFC 5321 / RFC 5322, ASCII addresses):
//   ann@example.org
//   Ann Lee <ann@example.org>
//   "Lee, Ann" <ann@example.org>
//   Ann ann@example.org          (name, then the address)
// An address is a dot-atom local part, "@", and a domain of letters, digits and hyphens in
// dot-separated labels, or an address literal ([192.0.2.1], [IPv6:2001:db8::1]). Control
// characters (line breaks among them) are refused everywhere, names included. Everything
// here is a pure function of its text.

// A receiver: display name (may be empty) and address.
using Mailbox = QPair<QString, QString>;

struct MailboxList
{
    QList<Mailbox> entries;
    // Why the text was refused, in words for the user; empty when every part was taken.
    QString problem;
};

// Whether `text` holds a control character (C0, DEL, C1, or a Unicode line or paragraph
// separator), any of which could end a protocol line.
bool hasControlCharacter(const QString &text);
// Why `address` is no address of the forms above; empty when it is one.
QString addressProblem(const QString &address);
// The mailboxes of a comma-separated list (a comma inside double quotes belongs to the
// name). Empty parts are skipped; the first part that is no mailbox refuses the whole text.
MailboxList parseMailboxList(const QString &text);
// Why `host` is no host name or IP address a mail server can have; empty when it is one.
QString hostProblem(const QString &host);
