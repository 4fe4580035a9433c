#include "cfacebookwebview.h"

#include "facebookrequests.h"
#include "httpclient.h"
#include "servicesettings.h"

#include <QCoreApplication>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// The network error of a failed load, from the web engine's error domain and its (Chromium)
// error code or HTTP status.
QNetworkReply::NetworkError loadError(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    switch (domain) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        switch (code) {
        case -102: // ERR_CONNECTION_REFUSED
            return QNetworkReply::ConnectionRefusedError;
        case -105: // ERR_NAME_NOT_RESOLVED
        case -137: // ERR_NAME_RESOLUTION_FAILED
            return QNetworkReply::HostNotFoundError;
        case -118: // ERR_CONNECTION_TIMED_OUT
            return QNetworkReply::TimeoutError;
        default:
            return QNetworkReply::UnknownNetworkError;
        }
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return QNetworkReply::SslHandshakeFailedError;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        if (code == 404)
            return QNetworkReply::ContentNotFoundError;
        return code >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    default:
        // ERR_ABORTED among them: another navigation took over, which is no failure of the login.
        return code == -3 ? QNetworkReply::OperationCanceledError : QNetworkReply::UnknownNetworkError;
    }
}

// The service's pages write to their console (the form-emptying scripts do too, on pages
// without the form); none of it means anything to the user of the studio.
class QuietPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {
    }
};

} // namespace

CFacebookWebView::CFacebookWebView(QWidget *parent)
    : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Off the record, as the login of the web view always was: no cookie of an earlier login
    // stays behind, so "Change Account" really asks for an account.
    profile = new QWebEngineProfile(this);
    view = new QWebEngineView(this);
    view->setPage(new QuietPage(profile, view));
    toolBar = new QToolBar(QStringLiteral("Navigation"), this);
    for (QWebEnginePage::WebAction action :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload, QWebEnginePage::Stop})
        toolBar->addAction(view->pageAction(action));
    layout->addWidget(toolBar);
    layout->addWidget(view);
    resize(640, 520);

    connect(view, &QWebEngineView::loadFinished, this, &CFacebookWebView::adjustLocation);
    connect(view, &QWebEngineView::loadFinished, this, &CFacebookWebView::finishLoading);
    connect(view, &QWebEngineView::titleChanged, this, &CFacebookWebView::adjustTitle);
    connect(view, &QWebEngineView::loadProgress, this, &CFacebookWebView::setProgress);
    // The address as the page reaches it, whatever brought it there (a script, a meta refresh,
    // a redirect), fragment included: the token must be read before the page could move on.
    connect(view->page(), &QWebEnginePage::urlChanged, this,
            [this](const QUrl &address) { finishedSlot(address, QNetworkReply::NoError); });
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &CFacebookWebView::loadingChanged);

    view->load(loginAddress());
    show();
}

CFacebookWebView::~CFacebookWebView()
{
    // The page must go before its profile.
    delete view;
}

QUrl CFacebookWebView::loginAddress()
{
    return facebookLoginUrl(serviceUrl("facebookGraph"), serviceSetting("facebookAppId"),
                            facebookRedirectPage(serviceUrl("facebookWeb")));
}

QString CFacebookWebView::startProblem()
{
    if (getuid() != 0 && geteuid() != 0)
        return {};
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        return {};
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype engineArguments = arguments.indexOf(QLatin1String("--webEngineArgs"));
    if (engineArguments >= 0 && arguments.mid(engineArguments + 1).contains(QLatin1String("--no-sandbox")))
        return {};
    return QStringLiteral("The Facebook login page cannot open while Orvantis runs as root: its web engine "
                          "does not run as root with its sandbox on.\n\nStart Orvantis as an ordinary user. "
                          "(Setting QTWEBENGINE_DISABLE_SANDBOX=1 switches the sandbox off, at your own "
                          "risk.)");
}

void CFacebookWebView::adjustLocation()
{
    lastLoaded = view->url();
    // A login form filled in by an earlier visitor of the page starts empty.
    view->page()->runJavaScript(QStringLiteral("document.getElementById('email').value=''"));
    view->page()->runJavaScript(QStringLiteral("document.getElementById('pass').value=''"));
}

void CFacebookWebView::adjustTitle()
{
    if (progressPercent <= 0 || progressPercent >= 100)
        setWindowTitle(view->title());
    else
        setWindowTitle(QStringLiteral("%1 (%2%)").arg(view->title()).arg(progressPercent));
}

void CFacebookWebView::setProgress(int p)
{
    progressPercent = p;
    adjustTitle();
}

void CFacebookWebView::finishLoading(bool ok)
{
    Q_UNUSED(ok)
    progressPercent = 100;
    adjustTitle();
}

void CFacebookWebView::loadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        finishedSlot(info.url(), loadError(info.errorDomain(), info.errorCode()));
}

void CFacebookWebView::finishedSlot(const QUrl &address, QNetworkReply::NetworkError error)
{
    // The page may report once more after the end; the login has been told already.
    if (ended)
        return;
    HttpClient *client = HttpClient::instance();
    int code = QNetworkReply::NoError;
    if (client->finishedNetWorkSlot({address, error}, code)) {
        ended = true;
        emit loginStatus(client->loginFlag());
        close();
        client->clearLoginFlag();
        return;
    }
    if (code == QNetworkReply::ConnectionRefusedError)
        view->setHtml(
            QStringLiteral("<html><body>NO NETWORK CONNECTION !! ConnectionRefusedError</body></html>"));
    else if (code == QNetworkReply::HostNotFoundError)
        view->setHtml(QStringLiteral("<html><body>NO NETWORK CONNECTION !!HostNotFoundError</body></html>"));
}
