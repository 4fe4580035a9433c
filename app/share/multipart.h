#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The pieces of multipart bodies and of the headers around them (form uploads, mail
// attachments), built only from safe parts: a file name the user owns never reaches a header
// as it stands, and a content type is never made from a name.

// One header line of a part: name and value, both already safe.
using PartHeader = QPair<QByteArray, QByteArray>;

// The content type of a file, from the fixed table of the video suffixes the studio knows
// ("video/" and the suffix, as the services have always been sent it: "clip.MOV" gives
// "video/mov"); application/octet-stream for any other name.
QByteArray mediaTypeForFile(const QString &path);

// The file-name parameters of a Content-Disposition for `fileName` (no folders), as RFC 6266
// and RFC 7578 write them: a quoted plain form in printable ASCII, where every other character,
// every '"', '\\' and '%', and the '=' of an encoded word's "=?" become '_', and, when that is not the name
// itself, `filename*=UTF-8''` with the name percent-encoded. Empty names become "file".
QByteArray fileNameParameters(const QString &fileName);
// The same quoted plain form alone (without its quotes), for parameters that have no
// extended form.
QByteArray plainFileName(const QString &fileName);
// `form-data; name="field"; filename=...` for a file field (no name parameter when `field`
// is empty); `field` must be a token of the program's own.
QByteArray formDataDisposition(const QByteArray &field, const QString &fileName);
// `attachment; filename...` for a mail attachment: the same two forms, the extended one
// first (RFC 2231).
QByteArray attachmentDisposition(const QString &fileName);

// The head of one part: the delimiter line "--boundary", the header lines, the empty line.
// A value holding a CR, LF or NUL is not written (its line is left out), so a mistake in a
// caller can never end the part's head early.
QByteArray multipartPartHead(const QByteArray &boundary, const QList<PartHeader> &headers);
// CR LF, "--boundary--", CR LF.
QByteArray multipartClose(const QByteArray &boundary);

// Whether `value` may stand in a header line: no CR, LF or NUL.
bool isSafeHeaderValue(const QByteArray &value);
