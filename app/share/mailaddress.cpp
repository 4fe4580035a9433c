/*
 * Checks mail addresses and server names, and splits a comma-separated receiver list into name and
 * address pairs, giving each refusal as a message for the user. parseMailboxList refuses control
 * characters in the whole text, splits it at unquoted commas with splitParts, and takes each part
 * either as "Name <address>" or as "address" or "Name address". Each address then goes through
 * addressProblem, and each name through displayName. addressProblem splits at the last "@", then
 * checks the local part as a dot-atom and the domain as a domain name or a bracketed address
 * literal. hostProblem accepts whatever QHostAddress parses, else applies the domain-name rules.
 */
#include "mailaddress.h"

#include <QHostAddress>

namespace {

// Length limits in characters for the local part, the whole domain (counted before a root dot is
// dropped) and one label.
constexpr int longestLocalPart = 64;
constexpr int longestDomain = 253;
constexpr int longestLabel = 63;

const QString formsHint = QStringLiteral(
    "Write each address as ann@example.org, Ann Lee <ann@example.org> or \"Ann Lee\" <ann@example.org>.");

// The code < 0x80 test matters: char(code) keeps only the low byte, so U+0121 would become 0x21,
// which is "!", and would pass.
bool isAtext(QChar c)
{
    const char16_t code = c.unicode();
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return true;
    return code < 0x80 && QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(char(code));
}

// "ann.lee" passes; ".ann", "ann.", "ann..lee" and "ann lee" fail, because a space is not atext.
bool isDotAtom(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')) ||
        text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text) {
        if (c != QLatin1Char('.') && !isAtext(c))
            return false;
    }
    return true;
}

bool isLabel(const QString &label)
{
    if (label.isEmpty() || label.size() > longestLabel || label.startsWith(QLatin1Char('-')) ||
        label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label) {
        const char16_t code = c.unicode();
        const bool ok = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                        (code >= '0' && code <= '9') || code == '-';
        if (!ok)
            return false;
    }
    return true;
}

// "example.org." loses its root dot and gives the labels "example" and "org". A lone "." becomes
// one empty label and fails, and so does "example..org". A single label such as "localhost"
// passes.
bool isDomainName(const QString &domain)
{
    if (domain.isEmpty() || domain.size() > longestDomain)
        return false;
    QString name = domain;
    // A fully qualified name may end with its root dot.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // split keeps empty parts by default, so a doubled or leading dot yields an empty label that
    // isLabel refuses.
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (!isLabel(label))
            return false;
    }
    return true;
}

bool isAddressLiteral(const QString &domain)
{
    if (!domain.startsWith(QLatin1Char('[')) || !domain.endsWith(QLatin1Char(']')))
        return false;
    QString inner = domain.mid(1, domain.size() - 2);
    const bool v6 = inner.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive);
    if (v6)
        inner = inner.mid(5);
    QHostAddress address;
    if (inner.isEmpty() || !address.setAddress(inner))
        return false;
    return v6 ? address.protocol() == QAbstractSocket::IPv6Protocol
              : address.protocol() == QAbstractSocket::IPv4Protocol;
}

// Splits at commas outside double quotes.
QStringList splitParts(const QString &text)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes a backslash copies the next character as it stands, so \" does not end the
        // quote. An unclosed quote keeps every later comma inside the last part.
        if (quoted && c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part is always appended, so empty text yields one empty part, which the caller
    // skips.
    parts << current;
    return parts;
}

// A display name as typed: outer quotes and backslash escapes removed, runs of white space
// made single.
QString displayName(QString name)
{
    name = name.trimmed();
    QString plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Escapes are undone and every double quote is dropped, inside the name too: "\"Lee,
        // Ann\"" becomes Lee, Ann.
        if (c == QLatin1Char('\\') && i + 1 < name.size()) {
            plain += name.at(++i);
            continue;
        }
        if (c != QLatin1Char('"'))
            plain += c;
    }
    return plain.simplified();
}

QString quotedPart(const QString &part)
{
    return QLatin1Char('"') + part.trimmed() + QLatin1Char('"');
}

} // namespace

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Tab counts as well, being below 0x20.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029)
            return true;
    }
    return false;
}

QString addressProblem(const QString &address)
{
    if (address.isEmpty())
        return QStringLiteral("The address is empty.");
    if (hasControlCharacter(address))
        return QStringLiteral("An address may not hold line breaks or other control characters.");
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return QStringLiteral("%1 has no \"@\". %2").arg(quotedPart(address), formsHint);
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.size() > longestLocalPart || !isDotAtom(local))
        return QStringLiteral("%1 is not an e-mail address: the part before \"@\" may hold letters, digits "
                              "and !#$%&'*+-/=?^_`{|}~ between single dots. %2")
            .arg(quotedPart(address), formsHint);
    if (!isDomainName(domain) && !isAddressLiteral(domain))
        return QStringLiteral("%1 is not an e-mail address: the part after \"@\" must be a domain name "
                              "such as example.org. %2")
            .arg(quotedPart(address), formsHint);
    return {};
}

MailboxList parseMailboxList(const QString &text)
{
    MailboxList list;
    // Refusing here also means the later split at the last space can ignore tabs and line breaks.
    if (hasControlCharacter(text)) {
        list.problem = QStringLiteral("Line breaks and other control characters are not allowed.");
        return list;
    }
    for (const QString &part : splitParts(text)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        // The last "<" opens the address. The first ">" must be the final character, so exactly
        // one ">" closes it.
        const qsizetype open = trimmed.lastIndexOf(QLatin1Char('<'));
        QString name;
        QString address;
        if (open >= 0) {
            // "Name <address>": nothing may follow the closing bracket.
            if (!trimmed.endsWith(QLatin1Char('>')) ||
                trimmed.indexOf(QLatin1Char('>')) != trimmed.size() - 1) {
                list.problem =
                    QStringLiteral("%1 is not an e-mail address. %2").arg(quotedPart(trimmed), formsHint);
                // Returning a fresh list drops every entry already parsed, so a refused text never
                // yields partial entries.
                return {{}, list.problem};
            }
            name = trimmed.left(open);
            address = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
            if (name.contains(QLatin1Char('<'))) {
                list.problem =
                    QStringLiteral("%1 is not an e-mail address. %2").arg(quotedPart(trimmed), formsHint);
                return {{}, list.problem};
            }
        } else if (trimmed.contains(QLatin1Char('>'))) {
            list.problem =
                QStringLiteral("%1 is not an e-mail address. %2").arg(quotedPart(trimmed), formsHint);
            return {{}, list.problem};
        } else {
            // "address" or "Name address": the address is the last word.
            const qsizetype space = trimmed.lastIndexOf(QLatin1Char(' '));
            name = space < 0 ? QString() : trimmed.left(space);
            address = trimmed.mid(space + 1);
            address.remove(QLatin1Char('"'));
        }
        const QString problem = addressProblem(address);
        if (!problem.isEmpty()) {
            list.problem = problem;
            return {{}, list.problem};
        }
        list.entries.append({displayName(name), address});
    }
    return list;
}

QString hostProblem(const QString &host)
{
    if (host.isEmpty())
        return QStringLiteral("The server's name is empty.");
    if (hasControlCharacter(host))
        return QStringLiteral("A server name may not hold line breaks or other control characters.");
    QHostAddress address;
    // Any text QHostAddress parses passes before the name rules, including an IPv6 address without
    // brackets.
    if (address.setAddress(host))
        return {};
    if (!isDomainName(host))
        return QStringLiteral("%1 is not a server name: write a name such as smtp.example.org or an IP "
                              "address.")
            .arg(quotedPart(host));
    return {};
}
