/*
 * Helpers for watermark tests. applyTextWatermark drives a watermarkLabel through its setters and
 * commits, and compareDesigns checks two WatermarkDesign values field by field with QtTest, so a
 * failure names the first field that differs. Being inline in a header, both can be included by
 * several tests.
 */
#pragma once

// Fixtures for tests that apply watermarks and compare them as data.

#include "watermark/ctextwatermark.h"
#include "watermark/watermarkdesign.h"
#include "watermark/watermarklabel.h"

#include <QtTest>

// Applies a bold Liberation Sans text as the text editor does; null when the Apply failed.
inline CTextWatermark *applyTextWatermark(watermarkLabel &preview, const QString &text, int placement, int size,
                                          const QColor &color, int rotation = 0, int opacity = 10)
{
    // Mode and a fresh text watermark are set first, then each property, with placement last.
    preview.setImageMode(false);
    preview.createTextWatermark();
    preview.setText(text);
    preview.setFontFamily(QStringLiteral("Liberation Sans"));
    preview.setTextSize(size);
    preview.setBold(true);
    preview.setTextColor(color);
    preview.setTextRotation(rotation);
    preview.setTextOpacity(opacity);
    preview.setPlacement(placement);
    // Callers must check for null, since a failed commit returns nullptr instead of newText().
    return preview.commitCurrent().ok ? preview.newText() : nullptr;
}

// Compares every property of two designs (where each lies on the preview only when asked:
// an image's place there is worked out anew when it is loaded).
inline void compareDesigns(const WatermarkDesign &actual, const WatermarkDesign &expected, bool withPosition = true)
{
    QCOMPARE(actual.isText, expected.isText);
    QCOMPARE(actual.placement, expected.placement);
    QCOMPARE(actual.recordedPlacement, expected.recordedPlacement);
    QCOMPARE(actual.xOffset, expected.xOffset);
    QCOMPARE(actual.yOffset, expected.yOffset);
    QCOMPARE(actual.rotation, expected.rotation);
    QCOMPARE(actual.opacity, expected.opacity);
    // Callers comparing a design whose image was reloaded pass false, because that position is
    // worked out anew on load.
    if (withPosition)
        QCOMPARE(actual.position, expected.position);
    QCOMPARE(actual.visible, expected.visible);
    // Compared with operator== under QVERIFY, so a failure reports only that the timings differ,
    // not which field does.
    QVERIFY(actual.timing == expected.timing);
    // Text designs compare text, style and alignment; image designs compare size, name, bytes and
    // pixels.
    if (expected.isText) {
        QCOMPARE(actual.text, expected.text);
        QCOMPARE(actual.style.fontFamily, expected.style.fontFamily);
        QCOMPARE(actual.style.pointSize, expected.style.pointSize);
        QCOMPARE(actual.style.color, expected.style.color);
        QCOMPARE(actual.style.bold, expected.style.bold);
        QCOMPARE(actual.style.italic, expected.style.italic);
        QCOMPARE(actual.style.underline, expected.style.underline);
        QCOMPARE(actual.alignmentIndex, expected.alignmentIndex);
        QCOMPARE(actual.style.alignmentFlags, expected.style.alignmentFlags);
        QCOMPARE(actual.style.outlineWidth, expected.style.outlineWidth);
        // Outline and shadow colours count only when the expected style has that effect, so a
        // leftover colour on a disabled effect does not fail the match.
        if (expected.style.hasOutline())
            QCOMPARE(actual.style.outlineColor, expected.style.outlineColor);
        QCOMPARE(actual.style.shadowX, expected.style.shadowX);
        QCOMPARE(actual.style.shadowY, expected.style.shadowY);
        QCOMPARE(actual.style.shadowBlur, expected.style.shadowBlur);
        if (expected.style.hasShadow())
            QCOMPARE(actual.style.shadowColor, expected.style.shadowColor);
    } else {
        QCOMPARE(actual.sizePercent, expected.sizePercent);
        QCOMPARE(actual.pictureName, expected.pictureName);
        QCOMPARE(actual.pictureData, expected.pictureData);
        // Both images are converted to ARGB32 so the comparison rests on pixel values, not on the
        // format each was stored in.
        QCOMPARE(actual.picture.convertToFormat(QImage::Format_ARGB32),
                 expected.picture.convertToFormat(QImage::Format_ARGB32));
    }
}
