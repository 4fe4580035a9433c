// The studio and the recorder together, as a user meets them: the Camera button starts
// WebCam, the user records about two seconds and presses Stop Recording and Import, and the
// clip arrives in the library. A real X server, the real WebCam program on GStreamer's test
// sources, real sockets, ffmpeg and mplayer.

#include "core/appfolders.h"
#include "core/platform.h"
#include "library/clibrarylabel.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "ui/cwebcamdlg.h"
#include "ui/dialogunits.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

bool isAlive(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.isEmpty() && !stat.contains(") Z ");
}

QString recorderWindow()
{
    return QString::fromLatin1(
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Web Cam$")}, 5000)
            .trimmed());
}

// Whether the recorder's window shows the camera's picture: the test pattern's yellow bar,
// on the screen.
bool showsPicture(const QString &window)
{
    const QByteArray geometry =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, 5000);
    QPoint origin;
    for (const QByteArray &line : geometry.split('\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    const QRgb pixel = QGuiApplication::primaryScreen()
                           ->grabWindow(0, origin.x() + 640 * 3 / 14, origin.y() + 160, 1, 1)
                           .toImage()
                           .pixel(0, 0);
    return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) < 80;
}

// A click on the recorder's one button, where the user sees it.
void clickRecordButton(const QString &window)
{
    const QRect button = dialogUnitsToPixels(CWebCamDlg::buttonUnits,
                                             dialogBaseUnits(QFont(QStringLiteral("MS Shell Dlg"), 8)));
    QVERIFY(!runTool(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                      QString::number(button.center().x()), QString::number(button.center().y()),
                      QStringLiteral("click"), QStringLiteral("1")})
                 .isNull());
}

} // namespace

class TestWebCamEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void recordAndImport();
    void cleanup();

private:
    qint64 recorder = 0;
};

void TestWebCamEndToEnd::cleanup()
{
    // A recorder left behind by a failed run is ours to end.
    if (recorder > 0 && isAlive(recorder))
        ::kill(pid_t(recorder), SIGTERM);
}

void TestWebCamEndToEnd::recordAndImport()
{
    TestHome home;
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();

    // The studio starts WebCam from its own folder.
    const QString besideStudio = programFolderPath() + QStringLiteral("/WebCam");
    QFile::remove(besideStudio);
    QVERIFY(QFile::link(QStringLiteral(WEBCAM_PROGRAM), besideStudio));
    // Both ends agree on a port nobody else uses, and the recorder films a test pattern.
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        qputenv("ORVANTIS_WEBCAM_PORT", QByteArray::number(probe.serverPort()));
    }
    qputenv("ORVANTIS_WEBCAM_TEST_SOURCES", "camera,microphone");

    MainWindow studio;
    studio.show();
    QVERIFY(QTest::qWaitForWindowExposed(&studio));
    QVERIFY(studio.startupProblems().isEmpty());
    QTest::mouseClick(studio.findChild<QPushButton *>(QStringLiteral("webCamBtn")), Qt::LeftButton);
    recorder = studio.webCamProcessId();
    QVERIFY(recorder > 0);

    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = recorderWindow()).isEmpty(), 30000);
    // The user presses Start Recording once the picture is there.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(window), 30000);
    clickRecordButton(window);
    // The count-in takes 2.5 s; the clip exists from the moment recording starts.
    const QString clip = cameraRollFolderPath() + QStringLiteral("/WebCamRecord.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(clip), 20000);
    QTest::qWait(2000);
    clickRecordButton(window);

    // The recorder hands the clip over and ends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(recorder), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(studio.libraryTileList().size() == 1, 60000);
    const QString copy = studio.libraryTileList().first()->filePath();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("WebCamRecord.mp4"));
    QVERIFY(copy.startsWith(importFolderPath()));
    QTRY_VERIFY(!QFileInfo::exists(cameraRollFolderPath()));

    // The copy plays: every frame and sample decodes, and it lasts about as long as recorded.
    QCOMPARE(runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), copy,
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}),
             QByteArray(""));
    const QJsonObject found =
        QJsonDocument::fromJson(
            runTool(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                     QStringLiteral("json"), copy}))
            .object();
    QStringList codecs;
    for (const QJsonValue &stream : found.value(QStringLiteral("streams")).toArray())
        codecs << stream[QStringLiteral("codec_name")].toString();
    codecs.sort();
    QCOMPARE(codecs, (QStringList{QStringLiteral("aac"), QStringLiteral("h264")}));
    const double duration =
        found.value(QStringLiteral("format"))[QStringLiteral("duration")].toString().toDouble();
    qInfo("imported clip: %.3f s", duration);
    QVERIFY2(duration > 1.5 && duration < 4.0, qPrintable(QString::number(duration)));
    QVERIFY(QFileInfo::exists(studio.libraryTileList().first()->thumbPath()));
}

QTEST_MAIN(TestWebCamEndToEnd)
#include "tst_webcamendtoend.moc"
