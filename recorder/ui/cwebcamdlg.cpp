#include "cwebcamdlg.h"

#include "core/appfolders.h"
#include "core/webcamlink.h"
#include "cpreviewwindow.h"
#include "dialogunits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>

const QString CWebCamDlg::startText = QStringLiteral("Start Recording");
const QString CWebCamDlg::stopText = QStringLiteral("Stop Recording and Import");
const QSize CWebCamDlg::templateSize(425, 367);
const QRect CWebCamDlg::buttonUnits(170, 306, 110, 14);
const QRect CWebCamDlg::countUnits[3] = {QRect(139, 330, 19, 20), QRect(218, 330, 19, 20),
                                         QRect(297, 330, 19, 20)};
// Right of the button, on its row.
const QRect CWebCamDlg::indicatorUnits(292, 306, 70, 14);

namespace {

const QString noCameraText = QStringLiteral("No camera found");
const QColor markColour(220, 20, 20);

} // namespace

QString CWebCamDlg::recordedText(qint64 seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

CWebCamDlg::CWebCamDlg(CapturePlatform &platform, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , platform(platform)
    , linkClient(WebcamLink::port())
{
    countdownTimer.setInterval(countdownIntervalMs);
    // A coarse timer may fire 5% early: "1" would come before its second is up.
    countdownTimer.setTimerType(Qt::PreciseTimer);
    connect(&countdownTimer, &QTimer::timeout, this, &CWebCamDlg::onCountdownTick);
    handOffTimer.setInterval(handOffIntervalMs);
    connect(&handOffTimer, &QTimer::timeout, this, &CWebCamDlg::onHandOffTick);
    cameraCheckTimer.setInterval(cameraCheckIntervalMs);
    connect(&cameraCheckTimer, &QTimer::timeout, this, &CWebCamDlg::onCameraCheck);
    // Fired at the turn of each second recorded, so the time shown is never a second behind.
    recordedTimeTimer.setSingleShot(true);
    recordedTimeTimer.setTimerType(Qt::PreciseTimer);
    connect(&recordedTimeTimer, &QTimer::timeout, this, &CWebCamDlg::showRecordedTime);
    connect(&linkClient, &CWebcamLinkClient::replied, this, &CWebCamDlg::onReply);
    initDialog();
}

CWebCamDlg::~CWebCamDlg()
{
    // The engine stops before the window its events go to is gone.
    session.reset();
}

void CWebCamDlg::initDialog()
{
    setWindowTitle(QStringLiteral("Web Cam"));
    setWindowIcon(QIcon(QStringLiteral(":/image/watermarkimages/ButtonIcons/icon_webcam_01_32x32.png")));
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    const QSize base = dialogBaseUnits(font());
    setFixedSize(dialogUnitsToPixels(QRect(QPoint(0, 0), templateSize), base).size());

    button = new QPushButton(startText, this);
    button->setObjectName(QStringLiteral("recordButton"));
    button->setGeometry(dialogUnitsToPixels(buttonUnits, base));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &CWebCamDlg::onRecordButtonClicked);

    QFont countFont(QStringLiteral("Arial"), 18, QFont::Bold);
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::number(i + 1), this);
        label->setObjectName(QStringLiteral("countLabel%1").arg(i + 1));
        label->setGeometry(dialogUnitsToPixels(countUnits[i], base));
        label->setFont(countFont);
        label->hide();
        countLabels[i] = label;
    }
    buildIndicator(base);

    preview = new CPreviewWindow(this);
    preview->move(0, 0);
    connect(preview, &CPreviewWindow::exposed, this, [this] {
        if (session)
            session->updateVideo();
    });

    // The video sink draws into an X11 window; under any other platform there is none to
    // give it, and the engine then shows its pictures nowhere.
    const quintptr handle =
        QGuiApplication::platformName() == QLatin1String("xcb") ? quintptr(preview->winId()) : 0;
    session = CaptureSession::createSession(platform, this, handle);
    initializeSession();
}

void CWebCamDlg::buildIndicator(const QSize &baseUnits)
{
    indicator = new QWidget(this);
    indicator->setObjectName(QStringLiteral("recordingIndicator"));
    indicator->setGeometry(dialogUnitsToPixels(indicatorUnits, baseUnits));
    indicator->setToolTip(QStringLiteral("Recording"));

    const int side = qMax(8, indicator->height() * 3 / 5);
    // Drawn at the screen's own resolution, so that the mark stays round and sharp when scaled.
    const qreal ratio = devicePixelRatioF();
    QPixmap dot(QSize(side, side) * ratio);
    dot.setDevicePixelRatio(ratio);
    dot.fill(Qt::transparent);
    {
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColour);
        painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    }
    mark = new QLabel(indicator);
    mark->setObjectName(QStringLiteral("recordingMark"));
    mark->setPixmap(dot);
    mark->setFixedSize(side, side);

    timeLabel = new QLabel(recordedText(0), indicator);
    timeLabel->setObjectName(QStringLiteral("recordingTime"));
    timeLabel->setAccessibleName(QStringLiteral("Time recorded"));
    QFont timeFont = font();
    timeFont.setPointSize(10);
    timeFont.setBold(true);
    timeLabel->setFont(timeFont);

    auto *row = new QHBoxLayout(indicator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(side / 2 + 2);
    row->addWidget(mark);
    row->addWidget(timeLabel);
    row->addStretch();
    indicator->hide();
}

void CWebCamDlg::initializeSession()
{
    const HRESULT hr = session->initialize();
    if (hr == MF_E_NO_CAPTURE_DEVICES_AVAILABLE) {
        cameraUnavailable(noCameraText);
        // A camera plugged in later is taken up without reopening the window.
        cameraCheckTimer.start();
        return;
    }
    cameraCheckTimer.stop();
    if (FAILED(hr))
        previewFailed();
    else
        startPreview();
}

void CWebCamDlg::onCameraCheck()
{
    if (clip == Clip::None)
        initializeSession();
}

void CWebCamDlg::startPreview()
{
    if (FAILED(session->startPreview()))
        previewFailed();
    else
        cameraAvailable();
}

void CWebCamDlg::previewFailed()
{
    cameraUnavailable(QStringLiteral("Failed to start preview"));
    // Told once the window is up, so that the message has a window to belong to.
    QTimer::singleShot(0, this, [this] { message(QStringLiteral("Failed to start preview")); });
}

void CWebCamDlg::cameraUnavailable(const QString &reason)
{
    preview->setVideoShown(false);
    preview->setMessage(reason);
    // A clip already recorded keeps its button: it still has to reach the studio.
    if (clip != Clip::None)
        return;
    countdownTimer.stop();
    for (QLabel *label : countLabels)
        label->hide();
    button->setText(startText);
    button->setEnabled(false);
    button->setToolTip(reason);
}

void CWebCamDlg::cameraAvailable()
{
    if (preview->message() == noCameraText)
        preview->setMessage(QString());
    if (clip != Clip::None || countdownTimer.isActive())
        return;
    button->setEnabled(true);
    button->setToolTip(QString());
}

void CWebCamDlg::setClip(Clip state)
{
    const bool wasRecording = clip == Clip::Recording;
    clip = state;
    if (state == Clip::Recording && !wasRecording) {
        recordedClock.start();
        showRecordedTime();
        indicator->show();
    } else if (state != Clip::Recording) {
        recordedTimeTimer.stop();
        indicator->hide();
    }
}

void CWebCamDlg::showRecordedTime()
{
    const qint64 ms = recordedClock.elapsed();
    timeLabel->setText(recordedText(ms / 1000));
    recordedTimeTimer.start(int(1000 - ms % 1000));
}

void CWebCamDlg::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

void CWebCamDlg::onRecordButtonClicked()
{
    if (button->text() == startText) {
        button->setEnabled(false);
        countdownStep = 0;
        countdownTimer.start();
        return;
    }

    if (session->isRecording()) {
        if (FAILED(session->stopRecord())) {
            message(QStringLiteral("Failed to stop"));
            return;
        }
        // The studio hears "done" only once the file is complete: it imports at once.
        if (clip == Clip::Recording) {
            setClip(Clip::Stopping);
            return;
        }
        if (clip == Clip::Stopping)
            return;
    }
    startHandOff();
}

void CWebCamDlg::onCountdownTick()
{
    switch (countdownStep) {
    case 1:
        countLabels[0]->show();
        break;
    case 2:
        countLabels[0]->hide();
        countLabels[1]->show();
        break;
    case 3:
        countLabels[1]->hide();
        countLabels[2]->show();
        break;
    case 4:
        for (QLabel *label : countLabels)
            label->hide();
        countdownTimer.stop();
        ++countdownStep;
        startRecording();
        return;
    default:
        break;
    }
    ++countdownStep;
}

void CWebCamDlg::startRecording()
{
    const QString folder = cameraRollFolderPath();
    // One level only: without the studio's data folder there is no place for the clip.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    recordPath = folder + QStringLiteral("/WebCamRecord.mp4");
    keepEarlierClip();
    recordProblem.clear();
    const HRESULT hr = session->startRecord(recordPath);
    button->setEnabled(true);
    if (FAILED(hr)) {
        message(QStringLiteral("Recording Failed"));
        return;
    }
    setClip(Clip::Recording);
    button->setText(stopText);
}

void CWebCamDlg::keepEarlierClip()
{
    if (!QFileInfo::exists(recordPath))
        return;
    // A clip that never reached the studio (the window was closed, no studio answered) moves
    // aside instead of being overwritten; the next hand-over imports the whole camera roll.
    const QString folder = QFileInfo(recordPath).absolutePath();
    for (int number = 2;; ++number) {
        const QString aside = folder + QStringLiteral("/WebCamRecord-%1.mp4").arg(number);
        if (!QFileInfo::exists(aside)) {
            QFile::rename(recordPath, aside);
            return;
        }
    }
}

void CWebCamDlg::startHandOff()
{
    handOffTimer.start();
}

void CWebCamDlg::onHandOffTick()
{
    // Each exchange ends before the next one starts.
    if (linkClient.isBusy())
        return;
    // Marked as sent before it goes, so that "done" is never sent twice.
    const char *text = doneSent ? WebcamLink::statusMessage : WebcamLink::doneMessage;
    doneSent = true;
    linkClient.send(text);
}

void CWebCamDlg::onReply(const QByteArray &reply)
{
    if (reply != WebcamLink::thanksReply)
        return;
    std::fputs("INSIDE LOOP\n", stdout);
    std::fflush(stdout);
    handOffTimer.stop();
    accept();
}

void CWebCamDlg::reject()
{
    if (clip == Clip::Recording || clip == Clip::Stopping) {
        closeWhenFinished = true;
        if (clip == Clip::Recording) {
            if (FAILED(session->stopRecord())) {
                QDialog::reject();
                return;
            }
            setClip(Clip::Stopping);
        }
        button->setEnabled(false);
        setWindowTitle(QStringLiteral("Web Cam - saving the recording"));
        QTimer::singleShot(closeLimitMs, this, [this] { QDialog::reject(); });
        return;
    }
    QDialog::reject();
}

void CWebCamDlg::customEvent(QEvent *event)
{
    if (event->type() == CaptureEngineEvent::eventType)
        engineEvent(static_cast<CaptureEngineEvent *>(event)->event);
    else
        QDialog::customEvent(event);
}

void CWebCamDlg::engineEvent(const CaptureEvent &event)
{
    switch (event.kind) {
    case CaptureEvent::PreviewStarted:
        previewStarted = true;
        preview->setMessage(QString());
        preview->setVideoShown(true);
        break;
    case CaptureEvent::Error:
        if (previewStarted) {
            cameraUnavailable(QStringLiteral("The camera stopped: %1").arg(event.text));
        } else {
            previewFailed();
        }
        break;
    case CaptureEvent::RecordError:
        recordProblem = event.text;
        break;
    case CaptureEvent::RecordStopped:
        recordStopped(event);
        break;
    case CaptureEvent::Initialized:
    case CaptureEvent::RecordStarted:
        break;
    }
}

void CWebCamDlg::recordStopped(const CaptureEvent &event)
{
    const bool asked = clip == Clip::Stopping;
    if (clip != Clip::Recording && clip != Clip::Stopping)
        return;
    if (closeWhenFinished) {
        setClip(FAILED(event.status) ? Clip::None : Clip::Finished);
        QDialog::reject();
        return;
    }
    if (FAILED(event.status)) {
        // Nothing usable to hand over: back to the picture, ready for another try.
        setClip(Clip::None);
        message(QStringLiteral("Recording Failed"));
        button->setText(startText);
        button->setEnabled(true);
        previewStarted = false;
        initializeSession();
        return;
    }
    setClip(Clip::Finished);
    if (asked) {
        startHandOff();
    } else {
        const QString why = recordProblem.isEmpty() ? event.text : recordProblem;
        message(QStringLiteral("The recording stopped early%1. Press \"%2\" to hand over what was recorded.")
                    .arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), stopText));
    }
}
