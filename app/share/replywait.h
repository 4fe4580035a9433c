#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// Waits in a local event loop until `reply` has finished or `timeoutMs` have passed (0: no
// limit). Returns whether it finished; the dialog stays responsive meanwhile.
bool waitForReply(QNetworkReply *reply, int timeoutMs = 0);

// What went wrong with a failed request, in words for the user: the service's own message
// when its reply `body` carries one, else the network layer's error text.
QString replyFailureText(const QNetworkReply *reply, const QByteArray &body);
// The message a service put into an error reply: a JSON "message", "error" or
// "error_description", or the text of an XML or HTML page; empty when it said nothing.
QString serviceMessage(const QByteArray &body);
