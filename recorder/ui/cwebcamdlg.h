#pragma once

#include "capture/capturesession.h"
#include "cwebcamlinkclient.h"

#include <QDialog>
#include <QElapsedTimer>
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
    // The red mark and the time recorded, shown while a recording runs.
    QWidget *recordingIndicator() const { return indicator; }
    QLabel *recordingMark() const { return mark; }
    QLabel *recordingTime() const { return timeLabel; }
    QString recordingPath() const { return recordPath; }
    // The count goes in steps of countdownIntervalMs; tests that are not about it hurry it.
    void setCountdownInterval(int ms) { countdownTimer.setInterval(ms); }

    static const QString startText;
    static const QString stopText;
    static constexpr int countdownIntervalMs = 500;
    static constexpr int handOffIntervalMs = 100;
    // How often the recorder looks for a camera while it has none.
    static constexpr int cameraCheckIntervalMs = 2000;
    // How long closing the window waits for a recording to be finished at most.
    static constexpr int closeLimitMs = 20000;

    // The dialog's template, in dialog units of its font.
    static const QSize templateSize;
    static const QRect buttonUnits;
    static const QRect countUnits[3];
    static const QRect indicatorUnits;

    // Seconds as the time recorded shows them: "00:01:05".
    static QString recordedText(qint64 seconds);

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
    void onCameraCheck();
    void showRecordedTime();

private:
    // Where the clip stands.
    enum class Clip { None, Recording, Stopping, Finished };

    void initDialog();
    void buildIndicator(const QSize &baseUnits);
    // Sets up the engine; without a camera says so and keeps looking for one.
    void initializeSession();
    void startPreview();
    // Says so in the window and in a message.
    void previewFailed();
    // Start Recording cannot work: the button is disabled, and the picture area and the
    // button's tip say why.
    void cameraUnavailable(const QString &reason);
    void cameraAvailable();
    // Every change of the clip goes through here: the indicator shows while it records.
    void setClip(Clip state);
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
    QWidget *indicator = nullptr;
    QLabel *mark = nullptr;
    QLabel *timeLabel = nullptr;

    int countdownStep = 0;
    bool doneSent = false;
    QString recordPath;
    QTimer countdownTimer;
    QTimer handOffTimer;
    QTimer cameraCheckTimer;
    QTimer recordedTimeTimer;
    QElapsedTimer recordedClock;
    CWebcamLinkClient linkClient;

    Clip clip = Clip::None;
    bool previewStarted = false;
    bool closeWhenFinished = false;
    QString recordProblem;
};
