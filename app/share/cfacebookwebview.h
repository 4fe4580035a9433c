#pragma once

#include <QDialog>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

class QToolBar;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

// The Facebook login page in a window of its own. It follows the pages the user goes through
// and ends once the service sends the browser to the redirect page with the access token (or
// with the user's refusal), which it reports through loginStatus(). Only this class and its
// file see the web engine.
class CFacebookWebView : public QDialog
{
    Q_OBJECT

public:
    // Shows itself and starts loading the login page.
    explicit CFacebookWebView(QWidget *parent = nullptr);
    ~CFacebookWebView() override;

    QWebEngineView *webView() const { return view; }
    QToolBar *navigationBar() const { return toolBar; }
    int progress() const { return progressPercent; }
    // The address of the page that finished loading last.
    QUrl lastAddress() const { return lastLoaded; }

    // The login page the view opens first.
    static QUrl loginAddress();
    // Why the login page cannot open in this process, or an empty text when it can. Run as
    // root, the web engine ends the whole program unless its sandbox has been switched off;
    // that is the user's decision, never the studio's.
    static QString startProblem();

signals:
    void loginStatus(bool ok);

public slots:
    void adjustLocation();
    void adjustTitle();
    void setProgress(int p);
    void finishLoading(bool ok);
    // A page of the main frame reached `address`, or its load failed with `error`.
    void finishedSlot(const QUrl &address, QNetworkReply::NetworkError error);

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);

    QWebEngineProfile *profile = nullptr;
    QWebEngineView *view = nullptr;
    QToolBar *toolBar = nullptr;
    int progressPercent = 0;
    QUrl lastLoaded;
    bool ended = false;
};
