// What the preview shows is what the export writes: the studio's own window on a real X server
// with a window manager, the real mplayer and ffmpeg. Each check looks at a grab of the screen
// (where mplayer and the preview really draw), and at frames ffmpeg decodes from the export.

#include "core/appfolders.h"
#include "library/clibrarylabel.h"
#include "libraryfixture.h"
#include "media/cexportimages.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "ui_imagewatermarkdlg.h"
#include "ui_textwatermarkdlg.h"
#include "watermark/cimagewatermarklabel.h"
#include "watermark/ctextwatermark.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/overlayrender.h"
#include "watermark/textwatermarkdlg.h"
#include "watermark/watermarklabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

const QRgb viewBackground = qRgb(12, 12, 12);

QByteArray xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments, 15000);
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

int channelDifference(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The box of pixels of `inside` where two pictures of the same size differ clearly.
QRect changedBox(const QImage &before, const QImage &after, const QRect &inside)
{
    QRect box;
    const QRect area = inside & before.rect() & after.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (channelDifference(before.pixel(x, y), after.pixel(x, y)) > 90)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Where the picture lies in the video area: every pixel that is not the area's own dark colour.
QRect pictureBox(const QImage &view)
{
    QRect box;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (channelDifference(view.pixel(x, y), viewBackground) > 30)
                box |= QRect(x, y, 1, 1);
    return box;
}

QString describe(const QRect &box)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

bool within(const QRect &a, const QRect &b, int pixels)
{
    return qAbs(a.left() - b.left()) <= pixels && qAbs(a.top() - b.top()) <= pixels &&
           qAbs(a.right() - b.right()) <= pixels && qAbs(a.bottom() - b.bottom()) <= pixels;
}

} // namespace

class TestPreviewExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void previewMatchesExport_data();
    void previewMatchesExport();
    void dragAndNudge();

private:
    // The studio with `clip` as its one library video, playing, the text editor open on the
    // paused frame.
    void openTextEditorOn(const QString &clip);
    QImage viewOnScreen() const;
    // Exports the current video with its watermarks into the export folder; the new file.
    QString exportVideo();

    QProcess openbox;
    QTemporaryDir clips;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<MainWindow> window;
};

void TestPreviewExport::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
             "openbox is missing: ./scripts/setup --tests installs it");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing: ./scripts/setup --tests installs it");
    openbox.start(QStringLiteral("openbox"), {});
    QVERIFY(openbox.waitForStarted());
    QTest::qWait(500);
}

void TestPreviewExport::cleanupTestCase()
{
    openbox.terminate();
    if (!openbox.waitForFinished(5000))
        openbox.kill();
}

void TestPreviewExport::init()
{
    home = std::make_unique<TestHome>();
}

void TestPreviewExport::cleanup()
{
    window.reset();
    home.reset();
}

QImage TestPreviewExport::viewOnScreen() const
{
    watermarkLabel *preview = window->watermarkPreview();
    return grabScreen().copy(QRect(preview->mapToGlobal(QPoint(0, 0)), preview->size()));
}

void TestPreviewExport::openTextEditorOn(const QString &clip)
{
    QVERIFY(setUpLibraryWith(clip, QFileInfo(clip).fileName()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->libraryTileList().size(), 1);
    QTest::mouseClick(window->libraryTileList().first(), Qt::LeftButton, {}, QPoint(20, 60));
    const QSize size = QImage(frameAt(clip, 0.5, clips.path())).size();
    QTRY_COMPARE_WITH_TIMEOUT(window->watermarkPreview()->currentVideoSize(), size, 10000);

    window->findChild<QPushButton *>(QStringLiteral("playBtn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->player() && window->player()->state() == QProcess::Running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window->elapsed() >= 2, 10000);
    window->findChild<QPushButton *>(QStringLiteral("txtWMBtn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->textEditor()->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window->watermarkPreview()->pixmap().size(), size, 10000);
}

QString TestPreviewExport::exportVideo()
{
    QTimer::singleShot(0, window.get(), [this] {
        CExportImages *dialog = window->exportDialogWidget();
        dialog->findChild<QCheckBox *>(QStringLiteral("chkAlbum"))->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    });
    window->findChild<QPushButton *>(QStringLiteral("exportBtn"))->click();
    QString output;
    for (QDirIterator found(exportFolderPath(), QDir::Files, QDirIterator::Subdirectories); found.hasNext();)
        output = found.next();
    return output;
}

void TestPreviewExport::previewMatchesExport_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("320x240") << QSize(320, 240);
    QTest::newRow("640x480, 4:3") << QSize(640, 480);
    QTest::newRow("1920x1080, 16:9") << QSize(1920, 1080);
    QTest::newRow("1080x1920, portrait") << QSize(1080, 1920);
}

void TestPreviewExport::previewMatchesExport()
{
    QFETCH(QSize, size);
    const QString clip =
        clips.path() + QStringLiteral("/clip-%1x%2.avi").arg(size.width()).arg(size.height());
    if (!QFileInfo::exists(clip))
        QVERIFY(makeTestClip(clip, 4, size));
    openTextEditorOn(clip);
    if (QTest::currentTestFailed())
        return;
    watermarkLabel *preview = window->watermarkPreview();

    // The paused frame in its own proportions, centred in the area.
    Ui::TextWatermarkDlg *text = window->textEditor()->form();
    text->watermarkTxtBox->clear();
    QTest::qWait(500);
    const QImage bare = viewOnScreen();
    const QRect shown = pictureBox(bare);
    const double aspect = double(shown.width()) / shown.height();
    const double videoAspect = double(size.width()) / size.height();
    qInfo("frame shown at %s, aspect %.4f against %.4f", qPrintable(describe(shown)), aspect, videoAspect);
    QVERIFY(qAbs(aspect / videoAspect - 1.0) < 0.01);
    QVERIFY(qAbs(shown.center().x() - bare.width() / 2) <= 1 &&
            qAbs(shown.center().y() - bare.height() / 2) <= 1);

    // A text at the bottom right, moved in video pixels, and a stamp at the top left.
    text->watermarkTxtBox->setPlainText(QStringLiteral("Orvantis"));
    text->cmbSize->setCurrentIndex(text->cmbSize->findText(QStringLiteral("36")));
    QTest::mouseClick(text->boldBtn, Qt::LeftButton);
    QTest::mouseClick(text->txtP9, Qt::LeftButton);
    text->txtXBox->setValue(-20);
    text->txtYBox->setValue(15);
    QTest::mouseClick(text->txtWatermarkAplyBtn, Qt::LeftButton);
    QTRY_VERIFY(!window->textEditor()->isVisible());
    QTest::qWait(300);
    const QImage withText = viewOnScreen();

    window->findChild<QPushButton *>(QStringLiteral("imgWMBtn"))->click();
    ImageWatermarkDlg *imageEditor = window->imageEditor();
    QTRY_VERIFY_WITH_TIMEOUT(imageEditor->isVisible(), 5000);
    QTest::mouseClick(window->galleryThumbnails().value(0), Qt::LeftButton);
    QTest::mouseClick(imageEditor->form()->imgP1, Qt::LeftButton);
    imageEditor->form()->imgXBox->setValue(30);
    imageEditor->form()->imgYBox->setValue(-20);
    QTest::mouseClick(imageEditor->form()->imgWatermarkAplyBtn, Qt::LeftButton);
    QTRY_VERIFY(!imageEditor->isVisible());
    QCOMPARE(preview->appliedWatermarks().size(), 2);
    QTest::qWait(300);
    const QImage withBoth = viewOnScreen();

    const QRect textOnPreview = changedBox(bare, withText, shown);
    const QRect stampOnPreview = changedBox(withText, withBoth, shown);
    qInfo("on the preview: text %s, stamp %s", qPrintable(describe(textOnPreview)),
          qPrintable(describe(stampOnPreview)));
    QVERIFY(!textOnPreview.isEmpty() && !stampOnPreview.isEmpty());

    const QString output = exportVideo();
    QVERIFY2(!output.isEmpty(), "no exported video");

    // The exported frame seen at the preview's size: each watermark where the preview drew it.
    const QImage source = frameAt(clip, 1.0, clips.path());
    const QImage burnt = frameAt(output, 1.0, clips.path());
    QCOMPARE(burnt.size(), size);
    const QImage sourceSmall = source.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage burntSmall = burnt.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto exported = [&](const QRect &onPreview) {
        // Looked for around where the preview drew it; a watermark the export puts elsewhere
        // is cut at the edge of this and misses by more than the tolerance.
        const QRect around = onPreview.translated(-shown.topLeft()).adjusted(-12, -12, 12, 12);
        return changedBox(sourceSmall, burntSmall, around).translated(shown.topLeft());
    };
    const QRect textExported = exported(textOnPreview);
    const QRect stampExported = exported(stampOnPreview);
    qInfo("in the export: text %s, stamp %s", qPrintable(describe(textExported)),
          qPrintable(describe(stampExported)));
    QVERIFY(within(textExported, textOnPreview, 2));
    QVERIFY(within(stampExported, stampOnPreview, 2));
}

void TestPreviewExport::dragAndNudge()
{
    // A plain picture: the text is all that differs between the source and the export. Long
    // enough that the pause after two seconds of play lands well before the end on a busy machine.
    const QSize size(640, 480);
    const QString clip = clips.path() + QStringLiteral("/plain-640x480.avi");
    QVERIFY(!runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=0x3060c0:size=640x480:rate=25"), QStringLiteral("-t"),
                      QStringLiteral("6"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                      QStringLiteral("-q:v"), QStringLiteral("2"), clip})
                 .isNull());
    openTextEditorOn(clip);
    if (QTest::currentTestFailed())
        return;
    watermarkLabel *preview = window->watermarkPreview();
    Ui::TextWatermarkDlg *text = window->textEditor()->form();
    text->watermarkTxtBox->setPlainText(QStringLiteral("Drag me"));
    text->cmbSize->setCurrentIndex(text->cmbSize->findText(QStringLiteral("36")));
    QTest::mouseClick(text->txtP5, Qt::LeftButton);
    QTest::qWait(300);
    CWatermark *mark = preview->movableWatermark();
    QVERIFY(mark);
    QVERIFY(!mark->previewBox().isEmpty());

    // A real drag with the mouse: pressed on the text, moved by `by` preview pixels.
    const auto drag = [&](const QPoint &by) {
        const QPoint from = preview->mapToGlobal(mark->previewBox().center());
        const QPoint halfway = from + by / 2;
        const QPoint to = from + by;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                 QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                 QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(halfway.x()),
                 QString::number(halfway.y()), QStringLiteral("mousemove"), QStringLiteral("--sync"),
                 QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
                 QStringLiteral("1")});
    };
    drag(QPoint(50, 30));
    // The offsets follow in video pixels, and the editor's boxes show them (Y counts upwards).
    const QPoint dragged = preview->previewScale().toFrameDistance(QPointF(50, 30));
    QCOMPARE(dragged, QPoint(64, 38));
    QTRY_COMPARE(text->txtXBox->value(), 64);
    QTRY_COMPARE(text->txtYBox->value(), -38);

    // The press gave the preview the keyboard: arrows nudge by one video pixel, Shift by ten.
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Right"),
             QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("shift+Up")});
    QTRY_COMPARE(text->txtXBox->value(), 67);
    QTRY_COMPARE(text->txtYBox->value(), -28);
    QTest::mouseClick(text->txtWatermarkAplyBtn, Qt::LeftButton);
    QTRY_VERIFY(!window->textEditor()->isVisible());
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    QCOMPARE(preview->appliedWatermarks().first(), mark);

    // An applied watermark is dragged the same way: the press opens it in the editor.
    QTest::qWait(300);
    drag(QPoint(-50, -30));
    QTRY_VERIFY(window->textEditor()->isVisible());
    QTRY_COMPARE(text->txtXBox->value(), 3);
    QTRY_COMPARE(text->txtYBox->value(), 10);
    QTest::mouseClick(text->txtWatermarkAplyBtn, Qt::LeftButton);
    QTRY_VERIFY(!window->textEditor()->isVisible());

    // In the export the text lies that many video pixels from where it lies unmoved.
    WatermarkDesign unmoved = designOf(mark);
    QCOMPARE(QPoint(unmoved.xOffset, unmoved.yOffset), QPoint(3, 10));
    unmoved.xOffset = unmoved.yOffset = 0;
    const QRect expected = drawOverlayPiece(unmoved, size).extent.drawn.translated(3, -10);
    const QString output = exportVideo();
    QVERIFY2(!output.isEmpty(), "no exported video");
    const QRect found = changedBox(frameAt(clip, 1.0, clips.path()), frameAt(output, 1.0, clips.path()),
                                   expected.adjusted(-20, -20, 20, 20));
    qInfo("moved text in the export at %s, expected %s", qPrintable(describe(found)),
          qPrintable(describe(expected)));
    QVERIFY(within(found, expected, 2));
}

QTEST_MAIN(TestPreviewExport)
#include "tst_previewexport.moc"
