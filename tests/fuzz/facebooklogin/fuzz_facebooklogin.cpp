// The pages of the Facebook login as the login window reports them (an address any page can
// send the browser to, its network error and its type), and the decision whether the login has
// ended with them.

#include "fuzzsupport.h"

#include "share/httpclient.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::privateHome();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    LoginPage page;
    page.networkError = bytes.flag() ? QNetworkReply::NetworkError(bytes.byte()) : QNetworkReply::NoError;
    if (bytes.flag())
        page.contentType = QString::fromUtf8(bytes.piece());
    page.address = QUrl(QString::fromUtf8(bytes.rest()));

    HttpClient *client = HttpClient::instance();
    client->clearLoginFlag();
    int error = -1;
    const bool ended = client->finishedNetWorkSlot(page, error);
    fuzz::require(error == page.networkError, "the page's error is handed on");
    fuzz::require(!ended || page.networkError == QNetworkReply::NoError, "a page that failed ends nothing");
    fuzz::require(!ended || page.contentType.contains(QLatin1String("html")), "only a page ends the login");
    fuzz::require(!client->loginFlag() || ended, "a login is flagged only where it ends");
    if (client->loginFlag()) {
        const QSettings account = facebookAccountSettings();
        fuzz::require(account.contains(QStringLiteral("access_token")), "a flagged login keeps its token");
    }
    return 0;
}
