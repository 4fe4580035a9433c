#pragma once

#include "capture/capturesession.h"
#include "cwebcamlinkclient.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>

class CPreviewWindow;
class QLabel;
class QPushButton;

// The window "Web Cam": the live picture, a count of "1", "2", "3" before recording starts,
// the recording into the camera roll, and the hand-over of the clip to the studio, after
// which the window closes itself.
class CWebCamDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CWebCamDlg(CapturePlatform &platform, QWidget *parent = nullptr);
    ~CWebCamDlg() override;

    CaptureSession *captureSession() const { return session.get(); }
    CPreviewWindow *previewWindow() const { return preview; }
    QPushButton *recordButton() const { return button; }
    QString recordingPath() const { return recordPath; }
    // The count goes in steps of countdownIntervalMs; tests that are not about it hurry it.
    void setCountdownInterval(int ms) { countdownTimer.setInterval(ms); }

    static const QString startText;
    static const QString stopText;
    static constexpr int countdownIntervalMs = 500;
    static constexpr int handOffIntervalMs = 100;
    // How long closing the window waits for a recording to be finished at most.
    static constexpr int closeLimitMs = 20000;

    // The dialog's template, in dialog units of its font.
    static const QSize templateSize;
    static const QRect buttonUnits;
    static const QRect countUnits[3];

public slots:
    // Closing during a recording first finishes the file, so nothing recorded is lost.
    void reject() override;

protected:
    void customEvent(QEvent *event) override;

private slots:
    void onRecordButtonClicked();
    void onCountdownTick();
    void onHandOffTick();
    void onReply(const QByteArray &reply);

private:
    // Where the clip stands.
    enum class Clip { None, Recording, Stopping, Finished };

    void initDialog();
    void startPreview();
    // Says so in the window and in a message.
    void previewFailed();
    void startRecording();
    void keepEarlierClip();
    void startHandOff();
    void engineEvent(const CaptureEvent &event);
    void recordStopped(const CaptureEvent &event);
    void message(const QString &text);

    CapturePlatform &platform;
    std::unique_ptr<CaptureSession> session;
    CPreviewWindow *preview = nullptr;
    QPushButton *button = nullptr;
    QLabel *countLabels[3] = {};

    int countdownStep = 0;
    bool doneSent = false;
    QString recordPath;
    QTimer countdownTimer;
    QTimer handOffTimer;
    CWebcamLinkClient linkClient;

    Clip clip = Clip::None;
    bool previewStarted = false;
    bool closeWhenFinished = false;
    QString recordProblem;
};
