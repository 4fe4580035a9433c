// "Apply to several videos" from the export dialog, with the real ffmpeg on small clips.

#include "core/appfolders.h"
#include "libraryfixture.h"
#include "media/cbatchexport.h"
#include "media/cexportimages.h"
#include "testutils.h"
#include "ui_cbatchexport.h"
#include "watermarkfixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A dark grey clip with sound, so that a watermark shows wherever it lies.
bool makeGreyClip(const QString &path, const QSize &size)
{
    return !runTool(
                QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"),
                 QStringLiteral("error"),
                 QStringLiteral("-y"),
                 QStringLiteral("-f"),
                 QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("color=c=0x404040:size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                 QStringLiteral("-f"),
                 QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=44100"),
                 QStringLiteral("-t"),
                 QStringLiteral("2"),
                 QStringLiteral("-c:v"),
                 QStringLiteral("mpeg4"),
                 QStringLiteral("-q:v"),
                 QStringLiteral("2"),
                 QStringLiteral("-c:a"),
                 QStringLiteral("mp2"),
                 path})
                .isNull();
}

// The box of pixels where two frames differ clearly.
QRect changedBox(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

class TestBatchExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void threeVideosOneUnreadable();
    void stopBetweenVideos();

private:
    // Runs the batch dialog that "Apply to several videos" opens over every library video,
    // and returns its summary once it has finished and been closed.
    QString runFromExportDialog();
    QString output(const QString &name) const
    {
        return exportFolderPath() + QStringLiteral("/Untitled/") + name;
    }

    QTemporaryDir clips;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<watermarkLabel> preview;
    std::unique_ptr<CExportImages> dialog;
};

void TestBatchExport::initTestCase()
{
    QVERIFY(makeGreyClip(clips.filePath(QStringLiteral("first.avi")), QSize(320, 240)));
    QVERIFY(makeGreyClip(clips.filePath(QStringLiteral("small.avi")), QSize(160, 120)));
}

void TestBatchExport::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    QVERIFY(!addLibraryClip(clips.filePath(QStringLiteral("first.avi")), QStringLiteral("One"),
                            QStringLiteral("first.avi"))
                 .isEmpty());
    // Listed, but no video: its import was cut short, say.
    const QString broken = importFolderPath() + QStringLiteral("/Two/broken.avi");
    QVERIFY(writeFile(broken, QByteArray(4096, 'x')));
    QVERIFY(XMLParser()
                .addItem(QStringLiteral("{broken}"), broken, QString(), QStringLiteral("0.0039 mb"),
                         QStringLiteral("320x240"), QStringLiteral("00:00:02"), LibraryList)
                .ok);
    QVERIFY(!addLibraryClip(clips.filePath(QStringLiteral("small.avi")), QStringLiteral("Three"),
                            QStringLiteral("small.avi"))
                 .isEmpty());

    // A white text at the bottom right of the 320 x 240 video being watermarked.
    preview = std::make_unique<watermarkLabel>();
    preview->setVideoSize(320, 240);
    QVERIFY(applyTextWatermark(*preview, QStringLiteral("#C Orvantis"), 9, 14, Qt::white));

    dialog = std::make_unique<CExportImages>();
    dialog->setControlsEnabled(true);
    dialog->setSourceList({importFolderPath() + QStringLiteral("/One/first.avi")});
    dialog->setWatermarkList(preview->appliedWatermarks());
    dialog->show();
}

void TestBatchExport::cleanup()
{
    dialog.reset();
    preview.reset();
    home.reset();
}

QString TestBatchExport::runFromExportDialog()
{
    QString summary;
    // The batch dialog is modal: it is driven from inside its own event loop.
    QTimer::singleShot(0, dialog.get(), [this, &summary] {
        auto *batch = dialog->findChild<CBatchExport *>();
        if (!batch)
            return;
        connect(batch, &CBatchExport::batchFinished, batch, [batch, &summary] {
            summary = batch->form()->txtBatchSummary->toPlainText();
            QTimer::singleShot(0, batch, [batch] { batch->form()->btnBatchClose->click(); });
        });
        batch->form()->btnSelectAll->click();
        batch->form()->btnBatchStart->click();
    });
    dialog->findChild<QPushButton *>(QStringLiteral("btnBatch"))->click();
    return summary;
}

void TestBatchExport::threeVideosOneUnreadable()
{
    QSignalSpy albumShown(dialog.get(), &CExportImages::exportSuccess);
    const QString summary = runFromExportDialog();

    const QStringList lines = summary.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("first.avi: done")), qPrintable(summary));
    QVERIFY2(
        lines.at(1).startsWith(QStringLiteral("broken.avi: failed: no video picture could be read from it")),
        qPrintable(summary));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("small.avi: done")), qPrintable(summary));
    QCOMPARE(lines.at(3), QStringLiteral("Finished: 2 done, 1 failed."));

    // Two videos, whole and under their own names; nothing of the third.
    QCOMPARE(QDir(exportFolderPath() + QStringLiteral("/Untitled")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("first.avi"), QStringLiteral("small.avi")}));
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
    // In the album, and the export dialog is done.
    XMLParser parser;
    QVERIFY(parser.readList(AlbumList).ok);
    QCOMPARE(parser.albumItems.size(), 2);
    QCOMPARE(albumShown.size(), 1);
    QVERIFY(dialog->isCreateAlbum());
    QVERIFY(!dialog->isVisible());

    // Each video got the watermark drawn for its own size: at the bottom right, about half as
    // wide on the video half as wide (point sizes are whole, so small texts fit coarsely).
    const QRect big = changedBox(frameAt(output(QStringLiteral("first.avi")), 1.5, home->path()),
                                 frameAt(clips.filePath(QStringLiteral("first.avi")), 1.5, clips.path()));
    const QRect small = changedBox(frameAt(output(QStringLiteral("small.avi")), 1.5, home->path()),
                                   frameAt(clips.filePath(QStringLiteral("small.avi")), 1.5, clips.path()));
    QVERIFY2(big.left() > 160 && big.top() > 180 && big.right() >= 310,
             qPrintable(
                 QStringLiteral("%1,%2 %3x%4").arg(big.x()).arg(big.y()).arg(big.width()).arg(big.height())));
    QVERIFY2(qAbs(small.width() * 2 - big.width()) <= big.width() / 5 && small.right() >= 150 &&
                 small.bottom() >= 110,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(small.x())
                            .arg(small.y())
                            .arg(small.width())
                            .arg(small.height())));
}

void TestBatchExport::stopBetweenVideos()
{
    CBatchExport batch;
    batch.setProject(dialog->visibleProject());
    const QString folder = home->path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    batch.setDestination([folder] { return folder; });
    batch.show();
    QSignalSpy finished(&batch, &CBatchExport::batchFinished);

    batch.form()->btnSelectAll->click();
    batch.form()->btnBatchStart->click();
    QVERIFY(batch.isRunning());
    QVERIFY(batch.form()->btnBatchStop->isEnabled());
    QVERIFY(!batch.form()->btnBatchStart->isEnabled());
    // Pressed while the first video is on its way: that one is finished, no other starts.
    batch.form()->btnBatchStop->click();
    QVERIFY(finished.wait(60000));

    QCOMPARE(finished.first().at(0).toInt(), 1);
    QCOMPARE(finished.first().at(1).toInt(), 2);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("first.avi")});
    const QStringList summary = batch.form()->txtBatchSummary->toPlainText().split(QLatin1Char('\n'));
    QVERIFY(summary.at(0).startsWith(QStringLiteral("first.avi: done")));
    QCOMPARE(summary.at(1), QStringLiteral("broken.avi: failed: the batch was stopped before its turn"));
    QCOMPARE(summary.at(2), QStringLiteral("small.avi: failed: the batch was stopped before its turn"));
    QVERIFY(!batch.isRunning());
    QVERIFY(batch.form()->btnBatchStart->isEnabled());
    QVERIFY(!batch.form()->btnBatchStop->isEnabled());
}

QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
