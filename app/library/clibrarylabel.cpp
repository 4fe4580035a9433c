#include "clibrarylabel.h"

#include "core/textcolours.h"

#include "core/tilelook.h"
#include "core/clinklable.h"

#include "thumbnails.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

const QSize tileSize(260, 70);
// ffmpeg writes a thumbnail within a second or two of the import; a busy machine gets longer.
constexpr int thumbnailCheckMs = 200;
constexpr int thumbnailChecks = 150;

} // namespace

CLibraryLabel::CLibraryLabel(const QStringList &texts, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(tileSize);
    setMouseTracking(true);
    thumbnailWatch.setInterval(thumbnailCheckMs);
    connect(&thumbnailWatch, &QTimer::timeout, this, &CLibraryLabel::checkThumbnail);
    setStyleSheet(QStringLiteral("QLabel {\n color: " ORVANTIS_LIGHT_TEXT
                                 ";\n}\n\nQRadioButton {\n color: " ORVANTIS_LIGHT_TEXT ";\n}\n\n"
                                 "QCheckBox { \n color: " ORVANTIS_LIGHT_TEXT
                                 ";\n}\n\nQGroupBox { \n color: " ORVANTIS_LIGHT_TEXT ";\n}\n"));

    name = new CLinkLable(texts.value(0), 1);
    thumbnail = new QLabel;
    thumbnail->setFixedSize(50, 50);
    sizeLabel = new QLabel;
    resolutionLabel = new QLabel;
    durationLabel = new QLabel;
    setDetails(texts.value(2), texts.value(3), texts.value(4));
    setThumbPath(texts.value(1));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->addWidget(thumbnail);
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(1);
    textColumn->addWidget(name, 0, Qt::AlignTop);
    textColumn->addWidget(sizeLabel);
    textColumn->addWidget(resolutionLabel);
    textColumn->addWidget(durationLabel);
    row->addLayout(textColumn);
    auto *spacerColumn = new QVBoxLayout;
    spacerColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addLayout(spacerColumn);
    row->addStretch(1);
    auto *end = new QVBoxLayout;
    end->setContentsMargins(0, 0, 0, 0);
    end->setAlignment(Qt::AlignTop);
    row->addLayout(end);
}

void CLibraryLabel::setThumbPath(const QString &path)
{
    thumbnailPath = path;
    thumbnailStamp = QDateTime();
    thumbnailBytes = -1;
    thumbnailWatch.stop();
    if (loadThumbnail() || path.isEmpty())
        return;
    thumbnailChecksLeft = thumbnailChecks;
    thumbnailWatch.start();
}

bool CLibraryLabel::hasThumbnail() const
{
    return !thumbnail->pixmap().isNull();
}

bool CLibraryLabel::loadThumbnail()
{
    const QImage picture = readThumbnail(thumbnailPath, thumbnail->size());
    if (picture.isNull()) {
        thumbnail->clear();
        return false;
    }
    thumbnail->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void CLibraryLabel::checkThumbnail()
{
    // Shown at once, and again whenever the file still changes: a picture read while ffmpeg
    // was writing it may be cut short.
    const QFileInfo file(thumbnailPath);
    const bool changed = file.exists()
                         && (file.size() != thumbnailBytes || file.lastModified() != thumbnailStamp);
    if (changed) {
        thumbnailBytes = file.size();
        thumbnailStamp = file.lastModified();
        loadThumbnail();
    } else if (hasThumbnail()) {
        // Unchanged since it was shown: written in full.
        thumbnailWatch.stop();
        return;
    }
    if (--thumbnailChecksLeft <= 0)
        thumbnailWatch.stop();
}

void CLibraryLabel::setDetails(const QString &size, const QString &resolution, const QString &duration)
{
    sizeLabel->setText(QStringLiteral("File Size: ") + size);
    resolutionLabel->setText(QStringLiteral("Resolution: ") + resolution);
    durationLabel->setText(QStringLiteral("Duration: ") + duration);
}

void CLibraryLabel::setSelected(bool on)
{
    selected = on;
    hover = false;
    repaint();
}

QString CLibraryLabel::durationText() const
{
    return durationLabel->text();
}

QString CLibraryLabel::resolutionText() const
{
    return resolutionLabel->text();
}

QString CLibraryLabel::sizeText() const
{
    return sizeLabel->text().remove(QStringLiteral("File Size: ")).remove(QStringLiteral("mb")).trimmed();
}

void CLibraryLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), tileBackground(tileSize.height()));
    if (!hover && !selected)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(highlightPen(hover));
    painter.drawRect(rect());
}

void CLibraryLabel::enterEvent(QEnterEvent *event)
{
    hover = true;
    repaint();
    QWidget::enterEvent(event);
}

void CLibraryLabel::leaveEvent(QEvent *event)
{
    hover = false;
    repaint();
    QWidget::leaveEvent(event);
}

void CLibraryLabel::mousePressEvent(QMouseEvent *)
{
    hover = false;
    if (selected)
        return;
    repaint();
    selected = true;
    emit selectedLib(this);
}

void CLibraryLabel::mouseDoubleClickEvent(QMouseEvent *)
{
    hover = false;
    repaint();
    selected = true;
    emit libSelectedPlay(this);
}
