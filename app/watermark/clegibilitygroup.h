#pragma once

#include <QColor>
#include <QGroupBox>

class QSpinBox;
class QToolButton;
struct TextStyle;

// The text editor's "Outline and shadow" group: an outline around the letters and a shadow
// under them, so a text reads on a background of its own colour.
class CLegibilityGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit CLegibilityGroup(QWidget *parent = nullptr);

    // Shows the outline and shadow of `style` (without announcing them).
    void setFrom(const TextStyle &style);

    QSpinBox *outlineBox() const { return outlineWidth; }
    QSpinBox *shadowBox() const { return shadowOffset; }
    QSpinBox *blurBox() const { return shadowBlur; }
    void setOutlineColor(const QColor &color);
    void setShadowColor(const QColor &color);

signals:
    void outlineChanged(int width, const QColor &color);
    // The shadow lies `offset` pixels right of and below the letters.
    void shadowChanged(int x, int y, int blur, const QColor &color);

private:
    void announceOutline();
    void announceShadow();
    static void paintSwatch(QToolButton *button, const QColor &color);

    QSpinBox *outlineWidth = nullptr;
    QSpinBox *shadowOffset = nullptr;
    QSpinBox *shadowBlur = nullptr;
    QToolButton *outlineSwatch = nullptr;
    QToolButton *shadowSwatch = nullptr;
    QColor outline = Qt::black;
    QColor shadow = QColor(0, 0, 0, 160);
    bool loading = false;
};
