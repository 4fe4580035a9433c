// The Facebook login page in the web engine, under a real X server, against login pages served
// on 127.0.0.1: the redirect with the token is caught whether a script, a meta refresh or a
// 302 brings it, a refusal closes the page without an account, failed loads show the NO NETWORK
// pages, and the dialog shows the account it got.

#include "share/cfacebook.h"
#include "share/cfacebookwebview.h"
#include "share/httpclient.h"

#include "httptestserver.h"
#include "testutils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

#include <memory>

namespace {

const QString appId = QStringLiteral("123456789012345");
const QString token = QStringLiteral("AAA|ABC-12345|xyz&expires_in=0");
const QString deniedQuery = QStringLiteral(
    "?error_reason=user_denied&error=access_denied&error_description=The+user+denied+your+request.");

QString page(const QString &title, const QString &body, const QString &head = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>%1</title>%2</head><body>%3</body></html>")
        .arg(title, head, body);
}

// What a script evaluates to in `webPage`, once the page has answered; null when it did not
// within the deadline.
QVariant evaluate(QWebEnginePage *webPage, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    webPage->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    const QDeadlineTimer deadline(30000);
    while (!result->has_value() && !deadline.hasExpired())
        QTest::qWait(20);
    return result->value_or(QVariant());
}

QString plainText(QWebEnginePage *webPage)
{
    auto result = std::make_shared<std::optional<QString>>();
    webPage->toPlainText([result](const QString &text) { *result = text; });
    const QDeadlineTimer deadline(30000);
    while (!result->has_value() && !deadline.hasExpired())
        QTest::qWait(20);
    return result->value_or(QString());
}

// Closes a login page still open after a minute, so that a login that never ends fails the
// test instead of hanging it.
class LoginWatchdog : public QObject
{
public:
    LoginWatchdog()
    {
        connect(&timer, &QTimer::timeout, this, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *view = qobject_cast<CFacebookWebView *>(widget))
                    view->close();
            }
        });
        timer.setSingleShot(true);
        timer.start(60000);
    }

private:
    QTimer timer;
};

} // namespace

class TestFacebookView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void login_data();
    void login();
    void loginPage();
    void noNetwork_data();
    void noNetwork();
    void dialogAfterLogin_data();
    void dialogAfterLogin();
    void rootWithSandbox();

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<HttpTestServer> server;
};

void TestFacebookView::initTestCase()
{
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
}

void TestFacebookView::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    for (const char *key : {"facebookGraph", "facebookWeb", "facebookVideo"})
        setServiceSetting(key, server->address().toString());
    setServiceSetting("facebookAppId", appId);
    server->routeWith("GET", "/connect/login_success.html", 200, page("Success", "Success").toUtf8(),
                      "text/html; charset=utf-8");
}

void TestFacebookView::cleanup()
{
    facebookAccountSettings().clear();
    server.reset();
}

void TestFacebookView::login_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("successStatus");

    const QString tokenPage = "/connect/login_success.html#access_token=" + token;
    QTest::newRow("script") << 200
                            << page("Log In", "<script>location.replace('" + tokenPage + "');</script>")
                            << QString() << true << 200;
    QTest::newRow("meta refresh") << 200
                                  << page("Log In", "Logging in",
                                          "<meta http-equiv=\"refresh\" content=\"0; url=" + tokenPage +
                                              "\">")
                                  << QString() << true << 200;
    QTest::newRow("302") << 302 << QString() << tokenPage << true << 200;
    // The token is in the address: it counts however the page behind it answers.
    QTest::newRow("302, redirect page missing") << 302 << QString() << tokenPage << true << 404;
    QTest::newRow("denied") << 302 << QString() << "/connect/login_success.html" + deniedQuery << false
                            << 200;
}

void TestFacebookView::login()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, location);
    QFETCH(bool, ok);
    QFETCH(int, successStatus);

    if (successStatus != 200)
        server->route("GET", "/connect/login_success.html", successStatus, "no such page");
    server->routeWith("GET", "/oauth/authorize", status, body.toUtf8(), "text/html; charset=utf-8",
                      location.isEmpty() ? QJsonObject() : QJsonObject{{"Location", location}});
    const LoginWatchdog watchdog;
    CFacebookWebView view;
    QSignalSpy statusSpy(&view, &CFacebookWebView::loginStatus);
    QVERIFY(view.isVisible());
    QVERIFY(statusSpy.wait(60000));
    QCOMPARE(statusSpy.size(), 1);
    QCOMPARE(statusSpy.at(0).at(0).toBool(), ok);
    QVERIFY(!view.isVisible());
    QVERIFY(!HttpClient::instance()->loginFlag());

    const QSettings settings = facebookAccountSettings();
    QCOMPARE(settings.value("access_token").toString(), ok ? token : QString());
    QCOMPARE(settings.value("profile_id").toString(), ok ? QStringLiteral("12345") : QString());

    // The login page was asked for the user-agent flow of the application, returning to the
    // redirect page of the web host.
    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("path").toString(), QStringLiteral("/oauth/authorize"));
    const QMap<QString, QString> query = requestQuery(request);
    QCOMPARE(query.value("client_id"), appId);
    QCOMPARE(query.value("redirect_uri"), server->address().toString() + "/connect/login_success.html");
    QCOMPARE(query.value("type"), QStringLiteral("user_agent"));
    QCOMPARE(query.value("display"), QStringLiteral("popup"));
    QVERIFY(query.value("scope").startsWith("user_photos,user_videos,user_activities,"));
    QVERIFY(query.value("scope").endsWith(",publish_stream,read_mailbox"));
}

void TestFacebookView::loginPage()
{
    // A login form that an earlier visitor filled in; it never redirects.
    server->routeWith("GET", "/oauth/authorize", 200,
                      page("Log In", "<form><input id=\"email\" value=\"ann@example.com\">"
                                     "<input id=\"pass\" type=\"password\" value=\"secret\"></form>")
                          .toUtf8(),
                      "text/html; charset=utf-8");
    const LoginWatchdog watchdog;
    CFacebookWebView view;
    QSignalSpy status(&view, &CFacebookWebView::loginStatus);
    QSignalSpy loaded(view.webView(), &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(60000));
    QVERIFY(loaded.at(0).at(0).toBool());

    // The form's fields are emptied once the page has loaded.
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(view.webView()->page(),
                 "document.getElementById('email').value + '|' + document.getElementById('pass').value")
            .toString(),
        QStringLiteral("|"), 30000);
    QCOMPARE(view.lastAddress(), CFacebookWebView::loginAddress());
    QCOMPARE(view.progress(), 100);
    QTRY_COMPARE(view.windowTitle(), QStringLiteral("Log In"));
    view.setProgress(42);
    QCOMPARE(view.windowTitle(), QStringLiteral("Log In (42%)"));
    view.setProgress(0);
    QCOMPARE(view.windowTitle(), QStringLiteral("Log In"));
    view.finishLoading(true);
    QCOMPARE(view.windowTitle(), QStringLiteral("Log In"));

    QCOMPARE(view.navigationBar()->windowTitle(), QStringLiteral("Navigation"));
    const QList<QAction *> actions{
        view.webView()->pageAction(QWebEnginePage::Back), view.webView()->pageAction(QWebEnginePage::Forward),
        view.webView()->pageAction(QWebEnginePage::Reload), view.webView()->pageAction(QWebEnginePage::Stop)};
    QCOMPARE(view.navigationBar()->actions(), actions);
    // The toolbar sits above the page, both filling the window.
    QCOMPARE(view.navigationBar()->geometry().top(), 0);
    QCOMPARE(view.webView()->geometry().top(), view.navigationBar()->geometry().bottom() + 1);
    QCOMPARE(view.webView()->width(), view.width());

    QVERIFY(view.isVisible());
    QCOMPARE(status.size(), 0);
}

void TestFacebookView::noNetwork_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("text");

    QTest::newRow("connection refused")
        << closedAddress().toString() << "NO NETWORK CONNECTION !! ConnectionRefusedError";
    // ".invalid" never resolves.
    QTest::newRow("host not found") << "http://facebook-login.invalid"
                                    << "NO NETWORK CONNECTION !!HostNotFoundError";
}

void TestFacebookView::noNetwork()
{
    QFETCH(QString, graph);
    QFETCH(QString, text);

    setServiceSetting("facebookGraph", graph);
    const LoginWatchdog watchdog;
    CFacebookWebView view;
    QSignalSpy status(&view, &CFacebookWebView::loginStatus);
    QTRY_COMPARE_WITH_TIMEOUT(plainText(view.webView()->page()).trimmed(), text, 60000);
    QVERIFY(view.isVisible());
    QCOMPARE(status.size(), 0);
}

void TestFacebookView::dialogAfterLogin_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("authorized");

    QTest::newRow("token") << "/connect/login_success.html#access_token=" + token << true;
    QTest::newRow("denied") << "/connect/login_success.html" + deniedQuery << false;
}

void TestFacebookView::dialogAfterLogin()
{
    QFETCH(QString, location);
    QFETCH(bool, authorized);

    // The login page leaves a session cookie, as the service's does.
    server->routeWith("GET", "/oauth/authorize", 302, {}, "text/html",
                      QJsonObject{{"Location", location}, {"Set-Cookie", "session=ann; Path=/"}});
    CFacebook dialog;
    dialog.show();
    QVERIFY(childControl<QPushButton>(&dialog, "btnAuth")->isEnabled());
    QVERIFY(!childControl<QPushButton>(&dialog, "btnUpload")->isEnabled());

    const LoginWatchdog watchdog;
    // Runs the login page to its end.
    childControl<QPushButton>(&dialog, "btnAuth")->click();
    QVERIFY(!dialog.findChild<CFacebookWebView *>());
    QVERIFY(server->requestCount() >= 1);

    QCOMPARE(childControl<QPushButton>(&dialog, "btnAuth")->isEnabled(), !authorized);
    QCOMPARE(childControl<QLabel>(&dialog, "lblWelcome")->text(),
             authorized ? QStringLiteral("Authorized") : QString());
    for (const char *name : {"btnChangeAccount", "btnUpload", "btnRemoveAuth"})
        QCOMPARE(childControl<QPushButton>(&dialog, name)->isEnabled(), authorized);
    QCOMPARE(childControl<QLineEdit>(&dialog, "vttlText")->isEnabled(), authorized);
    QCOMPARE(facebookAccountSettings().value("access_token").toString(), authorized ? token : QString());
    if (!authorized)
        return;

    // Change Account forgets this account and logs in again: the new one replaces it.
    server->routeWith("GET", "/oauth/authorize", 302, {}, "text/html",
                      QJsonObject{{"Location", "/connect/login_success.html#access_token=NEW|X-777|y"}});
    const int firstLogin = server->requestCount();
    childControl<QPushButton>(&dialog, "btnChangeAccount")->click();
    QCOMPARE(facebookAccountSettings().value("access_token").toString(), QStringLiteral("NEW|X-777|y"));
    // The cookie lived as long as its login: the redirect page got it, the next login does not.
    QList<QJsonObject> requests;
    for (int number = 1; number <= server->requestCount(); ++number)
        requests << server->request(number);
    const auto cookieOf = [&](int from, int to, const QString &path) {
        for (int i = from; i < to; ++i) {
            if (requests.at(i).value("path").toString() == path)
                return requestHeader(requests.at(i), "Cookie");
        }
        return QByteArray("(no request)");
    };
    QCOMPARE(cookieOf(0, firstLogin, "/connect/login_success.html"), QByteArray("session=ann"));
    QCOMPARE(cookieOf(firstLogin, int(requests.size()), "/oauth/authorize"), QByteArray());
    QCOMPARE(facebookAccountSettings().value("profile_id").toString(), QStringLiteral("777"));
    QCOMPARE(childControl<QLabel>(&dialog, "lblWelcome")->text(), QStringLiteral("Authorized"));
}

void TestFacebookView::rootWithSandbox()
{
    // The tests run with the sandbox switched off; without that, root may not open the page.
    QVERIFY(CFacebookWebView::startProblem().isEmpty());
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QString problem = CFacebookWebView::startProblem();
    if (geteuid() == 0 && !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) {
        QVERIFY(problem.contains("runs as root"));
        // The dialog tells it instead of letting the web engine end the studio.
        CFacebook dialog;
        ModalWatcher watcher;
        childControl<QPushButton>(&dialog, "btnAuth")->click();
        QCOMPARE(watcher.texts, QStringList{problem});
        QCOMPARE(server->requestCount(), 0);
    } else {
        QVERIFY(problem.isEmpty());
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestFacebookView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_facebookview.moc"
