#pragma once

#include "textrender.h"
#include "watermarktiming.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

// A watermark as plain data: everything a text or image watermark holds, without its widget.
// Projects are saved from these, and the batch and the command-line tool draw their overlays
// from them, so every video gets the watermark the preview showed.
struct WatermarkDesign
{
    bool isText = true;

    // Text watermarks.
    QString text;    // after symbol substitution
    TextStyle style; // its opacity is the field below, not style.opacity
    int alignmentIndex = 0;

    // Image watermarks: the picture file's own bytes and name, so a project carries the
    // picture itself, and the picture to draw (the decoded bytes, scaled for another frame).
    QByteArray pictureData;
    QString pictureName;
    QImage picture;
    // The picture's width as a percent of the frame's width (its height follows), or 0 for
    // its own pixel size.
    int sizePercent = 0;

    int placement = 1;
    int recordedPlacement = 0;
    int xOffset = 0;
    int yOffset = 0; // positive moves up
    int rotation = 0;
    int opacity = 10;
    QPoint position;
    bool visible = true;
    WatermarkTiming timing;
};

// Applied watermarks and the frame size they were designed on.
struct WatermarkProject
{
    QSize frame;
    QList<WatermarkDesign> watermarks;
};

// `design` for a frame of `to` instead of `from`: offsets follow the frame's width and height,
// a picture grows or shrinks with the frame's width as a text does, so the watermark lands in
// the same place in the same proportion.
WatermarkDesign scaledDesign(const WatermarkDesign &design, const QSize &from, const QSize &to);

// The project's watermarks for a frame of `frame`.
QList<WatermarkDesign> designsFor(const WatermarkProject &project, const QSize &frame);
