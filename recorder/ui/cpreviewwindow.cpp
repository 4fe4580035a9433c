#include "cpreviewwindow.h"

#include "capture/captureengine.h"

#include <QPainter>

CPreviewWindow::CPreviewWindow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewWindow"));
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(previewWindowSize);
}

void CPreviewWindow::setVideoShown(bool on)
{
    if (videoShown == on)
        return;
    videoShown = on;
    setAttribute(Qt::WA_PaintOnScreen, on);
    update();
}

void CPreviewWindow::setMessage(const QString &message)
{
    text = message;
    update();
}

QPaintEngine *CPreviewWindow::paintEngine() const
{
    return videoShown ? nullptr : QWidget::paintEngine();
}

void CPreviewWindow::paintEvent(QPaintEvent *)
{
    if (videoShown) {
        emit exposed();
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}
