#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Waits in a local event loop until `reply` has finished or `timeoutMs` have passed (0: no
// limit). Returns whether it finished; the dialog stays responsive meanwhile.
bool waitForReply(QNetworkReply *reply, int timeoutMs = 0);

// POSTs `body` so that it reaches the server at most once: when the connection drops, the
// network layer would send the whole request again on a new one (one press of Upload
// reaching a service several times); here it cannot, and the reply fails with
// ContentReSendError instead. Sets the request's Content-Length.
QNetworkReply *postOnce(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body);

// What went wrong with a failed request, in words for the user: a stall or a dropped
// connection named with the service its StallGuard watches, the service's own message when
// its reply `body` carries one, else the network layer's error text.
QString replyFailureText(const QNetworkReply *reply, const QByteArray &body);
// The message a service put into an error reply: a JSON "message", "error" or
// "error_description", or the text of an XML or HTML page; empty when it said nothing.
QString serviceMessage(const QByteArray &body);
