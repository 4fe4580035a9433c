// The watermark editors and the list of applied watermarks as the main window drives them:
// a stand-in player that records its commands, a paused frame in the snapshot folder.

#include "core/appfolders.h"
#include "core/clinklable.h"
#include "core/platform.h"
#include "library/cimportwidget.h"
#include "libraryfixture.h"
#include "media/burncommand.h"
#include "media/cexportimages.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "ui_imagewatermarkdlg.h"
#include "ui_textwatermarkdlg.h"
#include "watermark/calertsheetwidget.h"
#include "watermark/ccolorlabel.h"
#include "watermark/cimagewatermark.h"
#include "watermark/cimagewatermarklabel.h"
#include "watermark/ctextwatermark.h"
#include "watermark/cwatermarklistwidget.h"
#include "watermark/gallery.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/textwatermarkdlg.h"
#include "watermark/watermarklabel.h"
#include "watermark/watermarkproject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Makes a solid ARGB32 picture of one colour, used both as the fake paused frame and as gallery
// pictures.
QImage pictureOf(const QSize &size, const QColor &color)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

// The rectangle of an overlay's pixels that are not fully transparent.
QRect drawnArea(const QImage &overlay)
{
    // Unites a 1×1 rectangle for each pixel with non-zero alpha. A fully transparent overlay gives
    // an empty QRect, and every pixel is scanned (76,800 for a 320×240 overlay).
    QRect area;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if (qAlpha(overlay.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textApplyDrawsListsAndEnablesExport();
    void closingRightAfterOpeningAsks();
    void discardingNewText_data();
    void discardingNewText();
    void editingAppliedText_data();
    void editingAppliedText();
    void failedApplyKeepsEditorOpen();
    void stampsAndFirstPicture();
    void galleryRowsAndPlacement();
    void dragAndKeysMoveThePicture();
    void addAndDeletePictures();
    void emptyGalleryAppliesNothing();
    void imageRowAndHiddenWatermarkOutOfExport();
    void editingAppliedImage_data();
    void editingAppliedImage();
    void pictureGoneWhileEditing();
    void stopBeforeTheEditorOpens();
    void removingWatermarks();
    void stopKeepsTheList();
    void recoveryProjectFollowsTheWatermarks();

private:
    // Finds a widget or action anywhere in the main window by its object name.
    template <typename T> T *child(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    // What the stub player has received so far: the commands recorded in slave-input in the test
    // home.
    QByteArray slaveInput() const { return slaveCommands(home->path() + QStringLiteral("/slave-input")); }
    Ui::TextWatermarkDlg *text() const { return window->textEditor()->form(); }
    Ui::ImageWatermarkDlg *image() const { return window->imageEditor()->form(); }
    void openText();
    void openImage();
    CTextWatermark *applyText(const QString &words, QPushButton *placement);
    void answerAlert(CAlertSheetWidget *alert, const char *button);

    // cleanup destroys these in the opposite order of creation: the window first, then the stub
    // player, then the home.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<StubTool> slave;
    std::unique_ptr<MainWindow> window;
    watermarkLabel *preview = nullptr;
    QTemporaryDir clips;
    QString clip;
};

void TestEditors::initTestCase()
{
    // Any mplayer left in the program folder is removed, so each test's StubTool is the player
    // that Play starts.
    QFile::remove(programFolderPath() + QStringLiteral("/mplayer"));
    clip = clips.path() + QStringLiteral("/clip.avi");
    QVERIFY(makeTestClip(clip, 2));
}

void TestEditors::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpLibraryWith(clip, QStringLiteral("clip.avi")));
    // A stub named mplayer in the program folder whose script records its input, so every command
    // the window sends ends up in slave-input.
    slave = std::make_unique<StubTool>(programFolderPath(), QStringLiteral("mplayer"), slaveInputRecorder);
    window = std::make_unique<MainWindow>();
    window->show();
    preview = window->watermarkPreview();

    child<QPushButton>("playBtn")->click();
    QVERIFY(window->player());
    // Waits both for the process and for its recording file, so that no command sent later is
    // missed.
    QTRY_COMPARE_WITH_TIMEOUT(window->player()->state(), QProcess::Running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home->path() + QStringLiteral("/slave-input")), 5000);
    QVERIFY(window->isPlaying());
    // What mplayer's screenshot would leave, and the size its probe would have found.
    QVERIFY(pictureOf(QSize(320, 240), Qt::darkCyan).save(snapshotFolderPath() + QStringLiteral("/shot0001.png")));
    // The probed frame size matches the 320×240 snapshot, and all later positions and overlay
    // sizes are in these video pixels.
    preview->setVideoSize(320, 240);
}

void TestEditors::cleanup()
{
    window.reset();
    slave.reset();
    home.reset();
}

void TestEditors::openText()
{
    // Calls the slot directly. The editor does not appear at once (stopBeforeTheEditorOpens stops
    // in between), so its visibility is polled.
    window->on_txtWMBtn_clicked();
    QTRY_VERIFY(window->textEditor()->isVisible());
}

void TestEditors::openImage()
{
    window->on_imgWMBtn_clicked();
    QTRY_VERIFY(window->imageEditor()->isVisible());
}

CTextWatermark *TestEditors::applyText(const QString &words, QPushButton *placement)
{
    openText();
    text()->watermarkTxtBox->setPlainText(words);
    placement->click();
    text()->txtWatermarkAplyBtn->click();
    // Null when nothing has been applied or the last applied watermark is not a text one.
    return preview->appliedWatermarks().isEmpty() ? nullptr
                                                   : qobject_cast<CTextWatermark *>(preview->appliedWatermarks().last());
}

void TestEditors::answerAlert(CAlertSheetWidget *alert, const char *button)
{
    // A failed QVERIFY here returns only from this helper; the failure is still recorded against
    // the running test.
    QVERIFY(alert && alert->isVisible());
    alert->findChild<QPushButton *>(QLatin1String(button))->click();
}

void TestEditors::textApplyDrawsListsAndEnablesExport()
{
    // Opening pauses the playing video on the frame it then draws on.
    openText();
    // Opening sends exactly a screenshot request and then a pause, in that order.
    QTRY_COMPARE(slaveInput(), QByteArray("screenshot 0\npause\n"));
    QVERIFY(!window->isPlaying());
    QVERIFY(!child<QPushButton>("playBtn")->isEnabled());
    // The preview shows the dark cyan snapshot written in init.
    QCOMPARE(preview->pixmap().toImage().pixelColor(10, 10), QColor(Qt::darkCyan));
    QCOMPARE(text()->watermarkTxtBox->toPlainText(), QStringLiteral("Type your desired text here!"));
    QCOMPARE(text()->txtOpacitySpin->value(), 9);
    QVERIFY(text()->cmbSize->currentText() == QStringLiteral("10"));

    text()->watermarkTxtBox->setPlainText(QStringLiteral("Orvantis"));
    text()->txtP9->click();
    text()->boldBtn->click();
    CColorLabel *swatch = window->textEditor()->colorSwatch();
    // Replaces the colour dialog with a lambda returning a fixed red, so the click does not block
    // on a dialog.
    swatch->setColorChooser([](const QColor &, QWidget *) { return QColor(220, 20, 20); });
    QTest::mouseClick(swatch, Qt::LeftButton);
    text()->txtOpacitySpin->setValue(5);
    // The spin box and the slider stay in step.
    QCOMPARE(text()->txtOpacitySlider->value(), 5);
    // The style sheets show the bold button as active, placement 9 as active, and placement 1 with
    // its inactive hover icon.
    QVERIFY(text()->boldBtn->styleSheet().contains(QStringLiteral("icon_textbold_01_active_32x32.png);\n border: none;\n}\n\nQPushButton#boldBtn:hover")));
    QVERIFY(text()->txtP9->styleSheet().startsWith(
        QStringLiteral("QPushButton#txtP9 {\n background-image: url(:/image/watermarkimages/ButtonIcons/icon_place_bottomright_01_active")));
    QVERIFY(text()->txtP1->styleSheet().contains(QStringLiteral("icon_place_topleft_01_hover_24x24.png);\n border: none;\n}\n\nQPushButton#txtP1:hover")));

    text()->txtWatermarkAplyBtn->click();
    QVERIFY(!window->textEditor()->isVisible());
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    auto *watermark = qobject_cast<CTextWatermark *>(preview->appliedWatermarks().first());
    QVERIFY(watermark);
    QCOMPARE(watermark->text(), QStringLiteral("Orvantis"));
    QCOMPARE(watermark->placement(), 9);
    QVERIFY(watermark->bold());
    QCOMPARE(watermark->opacity(), 5);

    // The overlay: the text at the video's bottom right, in its colour, half transparent. It
    // reaches the disk from a worker thread.
    watermark->overlayWrite().waitForFinished();
    const QImage overlay = QImage(overlayFolderPath() + QStringLiteral("/") + watermark->overlayFileName())
                               .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(overlay.size(), QSize(320, 240));
    const QSize textSize = preview->textPixmapForVideo(watermark).size();
    // The text pixmap's size is placed in the bottom-right corner; for a 60×14 pixmap that gives
    // (260, 226) 60×14, and every drawn pixel must lie inside it.
    const QRect expected(QPoint(320 - textSize.width(), 240 - textSize.height()), textSize);
    const QRect drawn = drawnArea(overlay);
    QVERIFY2(expected.contains(drawn), qPrintable(QStringLiteral("drawn %1,%2 %3x%4")
                                                      .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // More than half the text's width must actually be drawn, so a stray pixel cannot pass.
    QVERIFY(drawn.width() > textSize.width() / 2);
    QRgb strongest = 0;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            if (qAlpha(overlay.pixel(x, y)) > qAlpha(strongest))
                strongest = overlay.pixel(x, y);
    // Opacity 5 gives an alpha near 128, which agrees with opacity counted in tenths of 255
    // (editingAppliedImage expects 204 for 8). The tolerance is ±3.
    QVERIFY(qAbs(qAlpha(strongest) - 128) <= 3);
    // Red must dominate, in line with the chooser's (220, 20, 20) while allowing for smoothed
    // edges.
    QVERIFY(qRed(strongest) > 180 && qGreen(strongest) < 60 && qBlue(strongest) < 60);

    const QList<CWatermarkListWidget *> rows = window->watermarkRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->link()->text(), QStringLiteral("Orvantis"));
    // A text row tells its font and size.
    QCOMPARE(rows.first()->type()->text(), QStringLiteral("Arial"));
    QCOMPARE(rows.first()->sizeText()->text(), QStringLiteral("10 pt"));
    // Export becomes possible only once something is applied.
    QVERIFY(child<QPushButton>("exportBtn")->isEnabled());
    QVERIFY(preview->isVisible());
}

void TestEditors::closingRightAfterOpeningAsks()
{
    openText();
    window->textEditor()->close();
    // close() is intercepted: even right after opening, with nothing changed, the editor stays
    // until the alert is answered.
    QVERIFY(window->textEditor()->isVisible());
    answerAlert(window->textEditor()->alertSheet(), "btnDontApply");
    QVERIFY(!window->textEditor()->isVisible());
}

void TestEditors::discardingNewText_data()
{
    QTest::addColumn<bool>("oneApplied");
    QTest::newRow("nothing applied") << false;
    QTest::newRow("one applied") << true;
}

void TestEditors::discardingNewText()
{
    QFETCH(bool, oneApplied);
    if (oneApplied)
        QVERIFY(applyText(QStringLiteral("Kept"), text()->txtP1));
    openText();
    QTRY_COMPARE(slaveInput(), QByteArray("screenshot 0\npause\n"));
    const QByteArray paused = slaveInput();
    text()->watermarkTxtBox->setPlainText(QStringLiteral("Dropped"));
    text()->txtWatermarkCancelBtn->click();
    answerAlert(window->textEditor()->alertSheet(), "btnDontApply");
    QVERIFY(!window->textEditor()->isVisible());

    if (oneApplied) {
        // Only the new one goes; the video stays paused under the applied one.
        QCOMPARE(slaveInput(), paused);
        QVERIFY(!window->isPlaying());
        QCOMPARE(preview->appliedWatermarks().size(), 1);
        QVERIFY(child<QPushButton>("exportBtn")->isEnabled());
        QVERIFY(preview->isVisible());
        QCOMPARE(window->watermarkRows().size(), 1);
    } else {
        // The same pause command resumes playback: the recording gains a second pause line, and
        // isPlaying turns true.
        QTRY_COMPARE(slaveInput(), paused + "pause\n");
        QVERIFY(window->isPlaying());
        QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
        QVERIFY(child<QPushButton>("playBtn")->isEnabled());
        QVERIFY(!preview->isVisible());
        QVERIFY(QDir(snapshotFolderPath()).entryList(QDir::Files).isEmpty());
        // The clock runs with the video again.
        QTRY_VERIFY_WITH_TIMEOUT(window->elapsed() > 0, 3000);
    }
    // The preview's new-text item is either gone or hidden.
    QVERIFY(!preview->newText() || preview->newText()->isHidden());
}

void TestEditors::editingAppliedText_data()
{
    QTest::addColumn<bool>("apply");
    QTest::newRow("Don't Apply") << false;
    QTest::newRow("Apply") << true;
}

void TestEditors::editingAppliedText()
{
    QFETCH(bool, apply);
    openText();
    text()->watermarkTxtBox->setPlainText(QStringLiteral("First"));
    // The first watermark gets size 36 at placement 9, so the later checks can tell its values
    // from the second one's size 12.
    text()->cmbSize->setCurrentIndex(text()->cmbSize->findText(QStringLiteral("36")));
    text()->txtP9->click();
    text()->txtWatermarkAplyBtn->click();
    auto *watermark = qobject_cast<CTextWatermark *>(preview->appliedWatermarks().value(0));
    QVERIFY(watermark);
    QCOMPARE(watermark->fontSize(), 36);
    const QString firstOverlay = watermark->overlayFileName();
    CWatermarkListWidget *row = window->watermarkRows().value(0);
    QVERIFY(row);
    // Another in another font and size leaves the controls there.
    openText();
    text()->fontComboBox->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    text()->cmbSize->setCurrentIndex(text()->cmbSize->findText(QStringLiteral("12")));
    text()->txtWatermarkAplyBtn->click();
    QCOMPARE(preview->appliedWatermarks().size(), 2);

    // The name opens the editor on that watermark, which keeps its own size.
    QTest::mouseClick(row->link(), Qt::LeftButton);
    QVERIFY(window->textEditor()->isVisible());
    QCOMPARE(text()->watermarkTxtBox->toPlainText(), QStringLiteral("First"));
    QCOMPARE(window->placementNumber(), 9);
    QCOMPARE(watermark->fontSize(), 36);
    // Opening from the row loads the watermark's own size into the combo, not the last used 12.
    QCOMPARE(text()->cmbSize->currentText(), QStringLiteral("36"));

    text()->watermarkTxtBox->setPlainText(QStringLiteral("Second"));
    text()->txtP3->click();
    text()->txtRotateSpin->setValue(45);
    window->textEditor()->colorSwatch()->setColorChooser([](const QColor &, QWidget *) { return QColor(Qt::blue); });
    QTest::mouseClick(window->textEditor()->colorSwatch(), Qt::LeftButton);
    // Edits take effect on the watermark at once, before Apply.
    QCOMPARE(watermark->text(), QStringLiteral("Second"));
    QCOMPARE(watermark->rotation(), 45);

    if (apply) {
        text()->txtWatermarkAplyBtn->click();
        QCOMPARE(watermark->text(), QStringLiteral("Second"));
        QCOMPARE(watermark->placement(), 3);
        // Applying writes a new overlay file under another name; Don't Apply keeps the first one.
        QVERIFY(watermark->overlayFileName() != firstOverlay);
    } else {
        window->textEditor()->close();
        answerAlert(window->textEditor()->alertSheet(), "btnDontApply");
        // Text, font, placement and rotation come back; the colour stays as changed.
        QCOMPARE(watermark->text(), QStringLiteral("First"));
        QCOMPARE(watermark->gridPlacement(), 9);
        QCOMPARE(watermark->rotation(), 0);
        QCOMPARE(watermark->overlayFileName(), firstOverlay);
    }
    // In both cases the colour stays as changed, and the size stays 36.
    QCOMPARE(watermark->color(), QColor(Qt::blue));
    QCOMPARE(watermark->fontSize(), 36);
    QVERIFY(!window->textEditor()->isVisible());
    QVERIFY(!preview->isTextEditMode());
    // No watermark or row more, and the row reads what the watermark now says.
    QCOMPARE(preview->appliedWatermarks().size(), 2);
    QCOMPARE(window->watermarkRows().size(), 2);
    QCOMPARE(row->link()->text(), watermark->text());

    // The next new watermark is a watermark of its own again.
    CTextWatermark *another = applyText(QStringLiteral("Third"), text()->txtP5);
    // After an edit, applyText makes a new watermark and leaves the edited one unchanged.
    QVERIFY(another && another != watermark);
    QCOMPARE(watermark->text(), apply ? QStringLiteral("Second") : QStringLiteral("First"));
    QCOMPARE(window->watermarkRows().size(), 3);
}

void TestEditors::failedApplyKeepsEditorOpen()
{
    // No frame size known: the overlay cannot be drawn.
    preview->setVideoSize(0, 0);
    ModalWatcher watcher;
    openText();
    text()->txtWatermarkAplyBtn->click();
    // One message explains the failure, while the editor stays open and nothing is listed or
    // exportable.
    QTRY_COMPARE(watcher.texts.size(), 1);
    QVERIFY(!watcher.texts.first().isEmpty());
    QVERIFY(window->textEditor()->isVisible());
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QVERIFY(window->watermarkRows().isEmpty());
    QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
    // The changes still wait to be applied.
    window->textEditor()->close();
    answerAlert(window->textEditor()->alertSheet(), "btnDontApply");
    // Since nothing was applied, discarding lets the video play again.
    QVERIFY(window->isPlaying());
}

void TestEditors::stampsAndFirstPicture()
{
    const QStringList symbols = galleryPictures(categoryFolder(0));
    // The first category folder holds 12 pictures, the first being stamp1.png; there are 10
    // categories, and index 6 is "Food and Dining".
    QCOMPARE(symbols.size(), 12);
    QCOMPARE(QFileInfo(symbols.first()).fileName(), QStringLiteral("stamp1.png"));
    QCOMPARE(image()->imageCategoryCombo->count(), 10);
    QCOMPARE(image()->imageCategoryCombo->itemText(6), QStringLiteral("Food and Dining"));

    openImage();
    QTRY_COMPARE(slaveInput(), QByteArray("screenshot 0\npause\n"));
    QCOMPARE(window->galleryThumbnails().size(), 12);
    CImageWatermarkLabel *first = window->galleryThumbnails().first();
    // Opening selects the first thumbnail and makes it both the chosen picture and the preview's
    // pending image.
    QVERIFY(first->isSelected());
    QCOMPARE(window->chosenPicture(), symbols.first());
    QCOMPARE(preview->pendingImage(), symbols.first());
    // Frames show while a video is loaded.
    QVERIFY(first->isHighlightEnabled());
    QCOMPARE(first->pictureLabel()->pixmap().size(), QSize(57, 57));

    // Another thumbnail takes the selection over.
    CImageWatermarkLabel *third = window->galleryThumbnails().at(2);
    QTest::mouseClick(third, Qt::LeftButton);
    QVERIFY(third->isSelected() && !first->isSelected());
    QCOMPARE(window->chosenPicture(), symbols.at(2));
    image()->imgWatermarkCancelBtn->click();
    answerAlert(window->imageEditor()->alertSheet(), "btnDontApply");
    // Discarding with nothing applied resumes playback.
    QVERIFY(window->isPlaying());
}

void TestEditors::galleryRowsAndPlacement()
{
    const QString business = categoryFolder(3);
    for (int i = 1; i <= 5; ++i)
        QVERIFY(pictureOf(i == 1 ? QSize(100, 50) : QSize(20, 20), Qt::red).save(business + QStringLiteral("/p%1.png").arg(i)));
    openImage();
    image()->imageCategoryCombo->setCurrentIndex(3);
    const QList<CImageWatermarkLabel *> thumbnails = window->galleryThumbnails();
    QCOMPARE(thumbnails.size(), 5);
    QGridLayout *grid = window->imageEditor()->galleryLayout();
    QList<QPoint> cells;
    for (CImageWatermarkLabel *thumbnail : thumbnails) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(thumbnail), &row, &column, &rowSpan, &columnSpan);
        cells << QPoint(column, row);
    }
    // The gallery fills two columns row by row, so the fifth picture starts a third row.
    QCOMPARE(cells, QList<QPoint>({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}));

    // Placed on the 320 x 240 video, in its pixels.
    QTest::mouseClick(thumbnails.first(), Qt::LeftButton);
    image()->imgP9->click();
    // Placement 9 puts the 100×50 picture flush with the bottom right: 320 − 100 = 220, 240 − 50 =
    // 190.
    QCOMPARE(window->imagePosition(), QPoint(220, 190));
    image()->imgXBox->setValue(10);
    image()->imgYBox->setValue(5);
    // X offset 10 moves it right to 230, and Y offset 5 moves it up to 185, so a positive Y offset
    // counts upwards.
    QCOMPARE(window->imagePosition(), QPoint(230, 185));
    QCOMPARE(preview->currentImageWatermark()->position(), QPoint(230, 185));
    // Pushed no further right than keeps 40 pixels of it on the video.
    image()->imgXBox->setValue(300);
    // 300 is clamped to 60: 220 + 60 = 280 leaves 320 − 280 = 40 pixels of the picture on the
    // video.
    QCOMPARE(image()->imgXBox->value(), 60);
    QCOMPARE(window->imagePosition(), QPoint(280, 185));

    // A picture of another size is placed anew at the same placement.
    QTest::mouseClick(thumbnails.at(1), Qt::LeftButton);
    // The 20×20 picture is placed again at placement 9: y is 240 − 20 − 5 = 215 with the Y offset
    // kept, and x uses whatever the X box holds after the switch.
    QCOMPARE(window->imagePosition(), QPoint(300 + image()->imgXBox->value(), 215));
    image()->imgWatermarkAplyBtn->click();
    QVERIFY(!window->imageEditor()->isVisible());
    QCOMPARE(preview->appliedWatermarks().size(), 1);
}

void TestEditors::dragAndKeysMoveThePicture()
{
    openImage();
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    image()->imgP5->click();
    // At placement 5 the picture being edited is the one that can be moved on the preview; its
    // preview box centre is where the drag grabs it.
    CWatermark *picture = preview->movableWatermark();
    QCOMPARE(picture, preview->currentImageWatermark());
    const QPoint grip = picture->previewBox().center();
    QVERIFY(!picture->previewBox().isEmpty());

    // The rest of the window waits for the editor; the preview does not.
    QVERIFY(!child<QWidget>("frame")->isEnabled());
    QVERIFY(!child<QWidget>("menuBar")->isEnabled());
    QVERIFY(preview->isEnabled());
    // As when the user clicks the preview: the main window is active, its shortcuts wait.
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    QProcess *player = window->player();
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    QTest::qWait(100);
    QCOMPARE(window->player(), player);
    QVERIFY(!window->importDialogWidget()->isVisible());

    // 320 video pixels show as 500: a drag of 31 by 16 preview pixels is 20 by 10 on the video.
    QTest::mousePress(preview, Qt::LeftButton, {}, grip);
    QTest::mouseMove(preview, grip + QPoint(15, 8));
    QTest::mouseMove(preview, grip + QPoint(31, 16));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grip + QPoint(31, 16));
    // 31 × 320 / 500 ≈ 19.8 rounds to 20, and 16 × 320 / 500 ≈ 10.2 rounds to 10. Dragging down
    // makes the Y offset −10, because it counts upwards.
    QCOMPARE(image()->imgXBox->value(), 20);
    QCOMPARE(image()->imgYBox->value(), -10);
    QTest::keyClick(preview, Qt::Key_Left);
    QTest::keyClick(preview, Qt::Key_Down, Qt::ShiftModifier);
    // Left moves the picture one pixel (20 becomes 19), and Shift+Down moves it ten (−10 becomes
    // −20). The watermark's design follows the boxes.
    QCOMPARE(image()->imgXBox->value(), 19);
    QCOMPARE(image()->imgYBox->value(), -20);
    QCOMPARE(picture->design().xOffset, 19);
    QCOMPARE(picture->design().yOffset, -20);

    image()->imgWatermarkAplyBtn->click();
    QTRY_VERIFY(!window->imageEditor()->isVisible());
    QVERIFY(child<QWidget>("frame")->isEnabled());
    // After Apply the rest of the window is enabled again, and nothing on the preview can be
    // moved.
    QVERIFY(!preview->movableWatermark());
}

void TestEditors::addAndDeletePictures()
{
    const QString outside = home->path() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(pictureOf(QSize(30, 30), Qt::yellow).save(outside + QStringLiteral("/stamp1.png")));
    QVERIFY(pictureOf(QSize(30, 30), Qt::green).save(outside + QStringLiteral("/own.png")));
    const QString symbols = categoryFolder(0);
    const QByteArray stamp = readAll(symbols + QStringLiteral("/stamp1.png"));
    openImage();

    // Add keeps a picture of the same name as it is; a new name joins the gallery.
    QString answer = outside + QStringLiteral("/stamp1.png");
    // The file chooser is replaced by a lambda that returns whatever answer holds at the time of
    // the click; an empty answer acts as a cancelled dialog.
    window->imageEditor()->setFileChooser([&answer] { return answer; });
    image()->addBtn->click();
    // A picture with the name of one already in the gallery leaves the gallery's file byte for
    // byte as it was, and the count stays 12.
    QCOMPARE(readAll(symbols + QStringLiteral("/stamp1.png")), stamp);
    QCOMPARE(window->galleryThumbnails().size(), 12);
    answer = outside + QStringLiteral("/own.png");
    image()->addBtn->click();
    QCOMPARE(window->galleryThumbnails().size(), 13);
    QVERIFY(QFileInfo::exists(symbols + QStringLiteral("/own.png")));
    // Both picked paths are recorded as added, including stamp1.png, which was not copied.
    QCOMPARE(window->addedPictures(), QStringList({symbols + QStringLiteral("/stamp1.png"), symbols + QStringLiteral("/own.png")}));
    QVERIFY(window->galleryThumbnails().first()->isSelected());
    // Cancel in the file dialog adds nothing.
    answer.clear();
    image()->addBtn->click();
    QCOMPARE(window->addedPictures().size(), 2);

    // Deleting the last picture of a category goes back to Symbols.
    QVERIFY(pictureOf(QSize(30, 30), Qt::blue).save(categoryFolder(5) + QStringLiteral("/only.png")));
    image()->imageCategoryCombo->setCurrentIndex(5);
    QCOMPARE(window->galleryThumbnails().size(), 1);
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    // It asks first; No keeps the picture.
    {
        // Answers the confirmation with No and records its text. The block scope ends this watcher
        // before the next one is created.
        ModalWatcher no(QMessageBox::No);
        image()->deleteBtn->click();
        QCOMPARE(no.texts, QStringList{QStringLiteral("Delete the picture \"only.png\" from the gallery?")});
    }
    QVERIFY(QFileInfo::exists(categoryFolder(5) + QStringLiteral("/only.png")));
    {
        ModalWatcher yes(QMessageBox::Yes);
        image()->deleteBtn->click();
    }
    QVERIFY(!QFileInfo::exists(categoryFolder(5) + QStringLiteral("/only.png")));
    // Emptying category 5 switches the combo back to index 0 and selects its first thumbnail.
    QCOMPARE(image()->imageCategoryCombo->currentIndex(), 0);
    QCOMPARE(window->galleryThumbnails().size(), 13);
    QVERIFY(window->galleryThumbnails().first()->isSelected());

    // Nothing selected: Delete does nothing.
    for (CImageWatermarkLabel *thumbnail : window->galleryThumbnails())
        thumbnail->setSelected(false);
    image()->deleteBtn->click();
    // With no thumbnail selected, Delete removes no file: there are still 13.
    QCOMPARE(galleryPictures(symbols).size(), 13);
    image()->imgWatermarkCancelBtn->click();
    answerAlert(window->imageEditor()->alertSheet(), "btnDontApply");
}

void TestEditors::emptyGalleryAppliesNothing()
{
    for (const QString &picture : galleryPictures(categoryFolder(0)))
        QVERIFY(QFile::remove(picture));
    openImage();
    QVERIFY(window->galleryThumbnails().isEmpty());
    QVERIFY(window->chosenPicture().isEmpty());
    image()->imgWatermarkAplyBtn->click();
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QVERIFY(window->watermarkRows().isEmpty());
    // Apply with no chosen picture adds no watermark, no row and no overlay file.
    QVERIFY(QDir(overlayFolderPath()).entryList(QDir::Files).isEmpty());
    // Closing then ends the session like a discard: the video plays on.
    window->imageEditor()->close();
    // No alert is answered here; the editor closes on its own.
    QTRY_VERIFY(!window->imageEditor()->isVisible());
    QVERIFY(window->isPlaying());
    QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
}

void TestEditors::imageRowAndHiddenWatermarkOutOfExport()
{
    QVERIFY(pictureOf(QSize(320, 200), Qt::magenta).save(categoryFolder(9) + QStringLiteral("/logo.png")));
    CTextWatermark *words = applyText(QStringLiteral("Shown"), text()->txtP1);
    QVERIFY(words);
    openImage();
    image()->imageCategoryCombo->setCurrentIndex(9);
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    image()->imgWatermarkAplyBtn->click();
    QVERIFY(!window->imageEditor()->isVisible());
    QCOMPARE(preview->appliedWatermarks().size(), 2);
    auto *logo = qobject_cast<CImageWatermark *>(preview->appliedWatermarks().last());
    QVERIFY(logo);

    CWatermarkListWidget *row = window->watermarkRows().value(1);
    QVERIFY(row);
    QCOMPARE(row->link()->text(), QStringLiteral("logo.png"));
    // An image row shows the file name, the upper-case format, the pixel size as "320 x 200", and
    // a 40×40 thumbnail.
    QCOMPARE(row->type()->text(), QStringLiteral("PNG"));
    QCOMPARE(row->sizeText()->text(), QStringLiteral("320 x 200"));
    QCOMPARE(row->thumbnail()->pixmap().size(), QSize(40, 40));

    // The name opens the image editor on the picture, even after the gallery was reloaded.
    QTest::mouseClick(row->link(), Qt::LeftButton);
    QVERIFY(window->imageEditor()->isVisible());
    QVERIFY(preview->isImageEditMode());
    QCOMPARE(preview->pendingImage(), logo->sourcePath());
    image()->imgRotateSpin->setValue(90);
    QCOMPARE(logo->rotation(), 90);
    window->imageEditor()->close();
    answerAlert(window->imageEditor()->alertSheet(), "btnDontApply");
    // Rotation is live while editing and returns to 0 on Don't Apply; the source path stays the
    // gallery file.
    QCOMPARE(logo->rotation(), 0);
    QCOMPARE(logo->sourcePath(), categoryFolder(9) + QStringLiteral("/logo.png"));
    QCOMPARE(preview->appliedWatermarks().size(), 2);

    // Unchecked: hidden on the preview and left out of the burn.
    row->enableBox()->setChecked(false);
    QVERIFY(logo->isHidden());
    const QString record = home->path() + QStringLiteral("/ffmpeg-arguments");
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"),
                    "for last; do :; done\nfor a; do printf '%s\\n' \"$a\"; done >> '" + record.toLocal8Bit()
                        + "'\necho partial > \"$last\"\n");
    // Export opens a modal dialog inside on_exportBtn_clicked, so its Export button is clicked
    // from the event loop once that dialog is running.
    QTimer::singleShot(0, window.get(), [this] {
        window->exportDialogWidget()->findChild<QPushButton *>("btnExport")->click();
    });
    window->on_exportBtn_clicked();
    const QStringList arguments = QString::fromLocal8Bit(readAll(record)).split(QLatin1Char('\n'));
    // The burn is the call with a filter graph; the album's thumbnail comes after it.
    const int graph = arguments.indexOf(QStringLiteral("-vf")) + 1;
    QVERIFY(graph > 0);
    // Only the text overlay is in the graph, because the unchecked logo is left out of the burn.
    QCOMPARE(arguments.at(graph), croppedFilterGraph({appliedOverlay(words->overlayFileName(), words->overlayExtent())}));
    // An export into an album keeps the watermarks and their rows, ready for another export.
    QCOMPARE(window->watermarkRows().size(), 2);
    QCOMPARE(preview->appliedWatermarks().size(), 2);
}

void TestEditors::editingAppliedImage_data()
{
    QTest::addColumn<bool>("apply");
    QTest::newRow("Don't Apply") << false;
    QTest::newRow("Apply") << true;
}

void TestEditors::editingAppliedImage()
{
    QFETCH(bool, apply);
    const QString faintPicture = categoryFolder(9) + QStringLiteral("/faint.png");
    QVERIFY(pictureOf(QSize(60, 40), Qt::blue).save(faintPicture));
    openImage();
    image()->imageCategoryCombo->setCurrentIndex(9);
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    image()->imgOpacitySpin->setValue(4);
    image()->imgXBox->setValue(7);
    image()->imgYBox->setValue(-3);
    image()->imgWatermarkAplyBtn->click();
    auto *faint = qobject_cast<CImageWatermark *>(preview->appliedWatermarks().value(0));
    QVERIFY(faint);
    const QString firstOverlay = faint->overlayFileName();
    // Another one, elsewhere and opaque, leaves the controls at other values.
    openImage();
    image()->imgP9->click();
    image()->imgWatermarkAplyBtn->click();
    QCOMPARE(preview->appliedWatermarks().size(), 2);

    // The editor opens on the older one as it is: its place, opacity, offsets and picture.
    QTest::mouseClick(window->watermarkRows().first()->link(), Qt::LeftButton);
    QVERIFY(window->imageEditor()->isVisible());
    QCOMPARE(image()->imgOpacitySpin->value(), 4);
    QCOMPARE(image()->imgXBox->value(), 7);
    QCOMPARE(image()->imgYBox->value(), -3);
    QCOMPARE(window->placementNumber(), 1);
    QCOMPARE(faint->gridPlacement(), 1);
    // Placement 1 with offsets 7 and −3 puts the picture at (7, 3): a negative Y offset moves it
    // down.
    QCOMPARE(window->imagePosition(), QPoint(7, 3));
    QCOMPARE(preview->pendingImage(), faintPicture);

    image()->imgP5->click();
    image()->imgOpacitySpin->setValue(8);
    image()->imgYBox->setValue(10);
    if (apply) {
        image()->imgWatermarkAplyBtn->click();
        QVERIFY(!window->imageEditor()->isVisible());
        QCOMPARE(faint->gridPlacement(), 5);
        QCOMPARE(faint->sourcePath(), faintPicture);
        // Drawn again at the video's centre, moved by its offsets, at the new opacity.
        faint->overlayWrite().waitForFinished();
        const QImage overlay = QImage(overlayFolderPath() + QStringLiteral("/") + faint->overlayFileName())
                                   .convertToFormat(QImage::Format_ARGB32);
        // Centred and then offset: x = 160 − 30 + 7 = 137 and y = 120 − 20 − 10 = 90, for a 60×40
        // box.
        QCOMPARE(drawnArea(overlay), QRect(160 - 30 + 7, 120 - 20 - 10, 60, 40));
        // Opacity 8 gives an alpha of about 204 (0.8 × 255) at a pixel inside the picture, within
        // ±2.
        QVERIFY(qAbs(qAlpha(overlay.pixel(160, 110)) - 204) <= 2);
    } else {
        window->imageEditor()->close();
        answerAlert(window->imageEditor()->alertSheet(), "btnDontApply");
        QCOMPARE(faint->gridPlacement(), 1);
        QCOMPARE(faint->opacity(), 4);
        QCOMPARE(faint->xOffset(), 7);
        QCOMPARE(faint->yOffset(), -3);
        // Don't Apply restores every edited value and keeps the first overlay file.
        QCOMPARE(faint->position(), QPoint(7, 3));
        QCOMPARE(faint->sourcePath(), faintPicture);
        QCOMPARE(faint->overlayFileName(), firstOverlay);
    }
    QCOMPARE(window->watermarkRows().size(), 2);
    QCOMPARE(window->watermarkRows().first()->link()->text(), QStringLiteral("faint.png"));
}

void TestEditors::pictureGoneWhileEditing()
{
    const QString picture = categoryFolder(9) + QStringLiteral("/gone.png");
    QVERIFY(pictureOf(QSize(50, 50), Qt::yellow).save(picture));
    // A second picture, so that the category does not empty (which would choose Symbols).
    QVERIFY(pictureOf(QSize(50, 50), Qt::gray).save(categoryFolder(9) + QStringLiteral("/kept.png")));
    openImage();
    image()->imageCategoryCombo->setCurrentIndex(9);
    // gone.png sorts before kept.png, so it is the first thumbnail.
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    image()->imgWatermarkAplyBtn->click();
    auto *watermark = qobject_cast<CImageWatermark *>(preview->appliedWatermarks().value(0));
    QVERIFY(watermark);
    const QString overlay = watermark->overlayFileName();

    // Its picture deleted from the gallery during an edit: it stays on the preview, and
    // applying it again is refused instead of burning in nothing.
    QTest::mouseClick(window->watermarkRows().first()->link(), Qt::LeftButton);
    image()->imageCategoryCombo->setCurrentIndex(9);
    QTest::mouseClick(window->galleryThumbnails().first(), Qt::LeftButton);
    {
        ModalWatcher yes(QMessageBox::Yes);
        image()->deleteBtn->click();
    }
    QVERIFY(!QFileInfo::exists(picture));
    QCOMPARE(watermark->sourcePath(), picture);
    // The watermark keeps its path and its loaded image after the file is deleted.
    QVERIFY(!watermark->image().isNull());
    ModalWatcher watcher;
    image()->imgP9->click();
    image()->imgWatermarkAplyBtn->click();
    QTRY_COMPARE(watcher.texts.size(), 1);
    // Apply is refused with one message naming the missing picture; the editor stays open and the
    // overlay file is unchanged.
    QVERIFY(watcher.texts.first().contains(QStringLiteral("gone.png")));
    QVERIFY(window->imageEditor()->isVisible());
    QCOMPARE(watermark->overlayFileName(), overlay);
    window->imageEditor()->close();
    answerAlert(window->imageEditor()->alertSheet(), "btnDontApply");
}

void TestEditors::stopBeforeTheEditorOpens()
{
    window->on_txtWMBtn_clicked();
    window->on_stopBtn_clicked();
    // Waits long enough for any delayed opening of the editor to happen; the editor must never
    // appear.
    QTest::qWait(800);
    QVERIFY(!window->textEditor()->isVisible());
    // Nothing is left half-open: the editor opens again on the next try.
    child<QPushButton>("playBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->player()->state(), QProcess::Running, 5000);
    openText();
}

void TestEditors::removingWatermarks()
{
    CTextWatermark *first = applyText(QStringLiteral("One"), text()->txtP1);
    CTextWatermark *second = applyText(QStringLiteral("Two"), text()->txtP9);
    QVERIFY(first && second);
    const QByteArray paused = slaveInput();
    QCOMPARE(window->watermarkRows().size(), 2);

    // One of two: playback stays as it is.
    window->watermarkRows().first()->cross()->click();
    QCOMPARE(window->watermarkRows().size(), 1);
    QCOMPARE(preview->appliedWatermarks(), QList<CWatermark *>({second}));
    // Removing one of two watermarks sends nothing to the player.
    QCOMPARE(slaveInput(), paused);
    QVERIFY(!window->isPlaying());

    // The last one: the paused video plays on.
    window->watermarkRows().first()->cross()->click();
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QTRY_VERIFY(child<QWidget>("scrollAreaWidgetContents_3")->findChildren<CWatermarkListWidget *>().isEmpty());
    // Removing the last one sends a second pause, which resumes playback.
    QTRY_COMPARE(slaveInput(), paused + "pause\n");
    QVERIFY(window->isPlaying());
    QVERIFY(child<QPushButton>("playBtn")->isEnabled());
    QVERIFY(!preview->isVisible());
}

void TestEditors::stopKeepsTheList()
{
    QVERIFY(applyText(QStringLiteral("One"), text()->txtP1));
    QCOMPARE(window->watermarkRows().size(), 1);
    // Stop ends playback; the watermarks stay on their frame, ready to export.
    window->on_stopBtn_clicked();
    // Stop ends the player process, yet the preview keeps its frame and the applied watermarks.
    QVERIFY(!window->player());
    QCOMPARE(window->watermarkRows().size(), 1);
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    QVERIFY(!preview->pixmap().isNull());
    QVERIFY(preview->isVisible());
    QVERIFY(child<QPushButton>("exportBtn")->isEnabled());

    // Only an explicit Remove all watermarks, after asking, takes them away.
    {
        ModalWatcher no(QMessageBox::No);
        child<QAction>("actionRemove_all_watermarks")->trigger();
        QCOMPARE(no.texts, QStringList{QStringLiteral(
                               "This removes all applied watermarks. Do you want to continue?")});
    }
    // Answering No leaves the watermark in place.
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    ModalWatcher yes(QMessageBox::Yes);
    child<QAction>("actionRemove_all_watermarks")->trigger();
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QVERIFY(window->watermarkRows().isEmpty());
    QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
}

// What is applied is on the disk after every change, for a start after a crash; a project
// whose video has gone is kept where the user finds it.
void TestEditors::recoveryProjectFollowsTheWatermarks()
{
    const QString recovery = recoveryProjectPath();
    QVERIFY(!QFileInfo::exists(recovery));
    QVERIFY(applyText(QStringLiteral("Kept"), text()->txtP1));
    // The recovery file is JSON whose "video" field is the current video, and readProjectDocument
    // reads back the one watermark.
    const QJsonObject kept = QJsonDocument::fromJson(readAll(recovery)).object();
    QCOMPARE(kept.value(QStringLiteral("video")).toString(), window->currentVideo());
    WatermarkProject project;
    QVERIFY(readProjectDocument(readAll(recovery), recovery, project).ok);
    QCOMPARE(project.watermarks.size(), 1);
    QCOMPARE(project.watermarks.first().text, QStringLiteral("Kept"));
    {
        ModalWatcher yes(QMessageBox::Yes);
        child<QAction>("actionRemove_all_watermarks")->trigger();
    }
    // Removing every watermark deletes the recovery file.
    QVERIFY(!QFileInfo::exists(recovery));

    // Its video gone from the library: the next start tells where the design waits.
    window.reset();
    QJsonObject orphan = kept;
    orphan.insert(QStringLiteral("video"), home->path() + QStringLiteral("/gone.avi"));
    QVERIFY(writeFile(recovery, QJsonDocument(orphan).toJson()));
    window = std::make_unique<MainWindow>();
    // Watches before initMainWindow, so the startup message is caught.
    ModalWatcher told;
    window->initMainWindow();
    QTRY_COMPARE(told.texts.size(), 1);
    QVERIFY2(told.texts.first().contains(QStringLiteral("gone.avi")), qPrintable(told.texts.first()));
    const QString keptFor = home->path() + QStringLiteral("/Recovered watermarks.wlt");
    // The orphaned design is saved as "Recovered watermarks.wlt" in the home, the recovery file is
    // removed, and the saved file reads back as a project.
    QVERIFY(QFileInfo::exists(keptFor));
    QVERIFY(!QFileInfo::exists(recovery));
    QVERIFY(readProjectDocument(readAll(keptFor), keptFor, project).ok);
}

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
