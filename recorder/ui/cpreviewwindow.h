#pragma once

#include <QString>
#include <QWidget>

// The native child window the camera picture is drawn into. While the video sink draws, Qt
// keeps its hands off the window; otherwise the window is black, with a line of text when
// there is something to say ("No camera found").
class CPreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CPreviewWindow(QWidget *parent = nullptr);

    void setVideoShown(bool on);
    bool isVideoShown() const { return videoShown; }
    void setMessage(const QString &text);
    QString message() const { return text; }

    QPaintEngine *paintEngine() const override;

signals:
    // The window was uncovered while the video sink draws into it: the picture is due again.
    void exposed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool videoShown = false;
    QString text;
};
