#include "multipart.h"

#include <QFileInfo>

namespace {

// The suffixes of the videos the studio imports and writes.
constexpr const char *videoSuffixes[] = {"3g2", "3gp", "asf", "avi", "divx", "dv",   "flv", "m1v",
                                         "m2v", "m4v", "mkv", "mov", "mp4",  "mpeg", "mpg", "mpv",
                                         "mqv", "ogm", "ogv", "vfw", "vob",  "webm", "wmv"};

QByteArray quoted(const QByteArray &plain)
{
    return '"' + plain + '"';
}

} // namespace

QByteArray mediaTypeForFile(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    for (const char *known : videoSuffixes) {
        if (suffix == known)
            return "video/" + suffix;
    }
    return "application/octet-stream";
}

QByteArray plainFileName(const QString &fileName)
{
    QByteArray plain;
    for (const QChar c : fileName) {
        const char16_t code = c.unicode();
        // A surrogate pair is one character: one '_' for it.
        if (c.isLowSurrogate())
            continue;
        if (code < 0x20 || code > 0x7e || code == '"' || code == '\\' || code == '%')
            plain += '_';
        else
            plain += char(code);
    }
    // Mail readers decode "=?...?=" even inside quotes: the plain form holds no encoded word.
    plain.replace("=?", "_?");
    return plain.isEmpty() ? QByteArray("file") : plain;
}

QByteArray fileNameParameters(const QString &fileName)
{
    const QByteArray plain = plainFileName(fileName);
    QByteArray parameters = "filename=" + quoted(plain);
    if (QString::fromLatin1(plain) != fileName)
        parameters += "; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
    return parameters;
}

QByteArray formDataDisposition(const QByteArray &field, const QString &fileName)
{
    QByteArray disposition = "form-data";
    if (!field.isEmpty())
        disposition += "; name=" + quoted(field);
    return disposition + "; " + fileNameParameters(fileName);
}

QByteArray attachmentDisposition(const QString &fileName)
{
    // Mail readers that know RFC 2231 take the exact name whatever the order; those that take
    // the first parameter of a name get it too.
    const QByteArray plain = "filename=\"" + plainFileName(fileName) + '"';
    if (QString::fromLatin1(plainFileName(fileName)) == fileName)
        return "attachment; " + plain;
    return "attachment; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding() + "; " + plain;
}

bool isSafeHeaderValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

QByteArray multipartPartHead(const QByteArray &boundary, const QList<PartHeader> &headers)
{
    QByteArray head = "--" + boundary + "\r\n";
    for (const PartHeader &header : headers) {
        if (isSafeHeaderValue(header.first) && isSafeHeaderValue(header.second))
            head += header.first + ": " + header.second + "\r\n";
    }
    return head + "\r\n";
}

QByteArray multipartClose(const QByteArray &boundary)
{
    return "\r\n--" + boundary + "--\r\n";
}
