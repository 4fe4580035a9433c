#include "clegibilitygroup.h"

#include "textrender.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace {

QSpinBox *pixelBox(int highest, const QString &none, const QString &tip)
{
    auto *box = new QSpinBox;
    box->setRange(0, highest);
    box->setSuffix(QStringLiteral(" px"));
    box->setSpecialValueText(none);
    box->setToolTip(tip);
    return box;
}

} // namespace

CLegibilityGroup::CLegibilityGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("Outline and shadow"), parent)
{
    setObjectName(QStringLiteral("legibilityGroup"));
    outlineWidth = pixelBox(largestOutline, QStringLiteral("none"), QStringLiteral("Outline width"));
    shadowOffset = pixelBox(largestShadowOffset, QStringLiteral("none"),
                            QStringLiteral("How far the shadow lies right of and below the text"));
    shadowBlur =
        pixelBox(largestShadowBlur, QStringLiteral("sharp"), QStringLiteral("How soft the shadow is"));
    outlineSwatch = new QToolButton;
    outlineSwatch->setToolTip(QStringLiteral("Outline colour"));
    shadowSwatch = new QToolButton;
    shadowSwatch->setToolTip(QStringLiteral("Shadow colour"));
    paintSwatch(outlineSwatch, outline);
    paintSwatch(shadowSwatch, shadow);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("Outline")));
    row->addWidget(outlineWidth);
    row->addWidget(outlineSwatch);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Shadow")));
    row->addWidget(shadowOffset);
    row->addWidget(shadowBlur);
    row->addWidget(shadowSwatch);

    connect(outlineWidth, &QSpinBox::valueChanged, this, &CLegibilityGroup::announceOutline);
    connect(shadowOffset, &QSpinBox::valueChanged, this, &CLegibilityGroup::announceShadow);
    connect(shadowBlur, &QSpinBox::valueChanged, this, &CLegibilityGroup::announceShadow);
    connect(outlineSwatch, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(outline, this, QStringLiteral("Outline colour"),
                                                     QColorDialog::ShowAlphaChannel);
        if (chosen.isValid())
            setOutlineColor(chosen);
    });
    connect(shadowSwatch, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(shadow, this, QStringLiteral("Shadow colour"),
                                                     QColorDialog::ShowAlphaChannel);
        if (chosen.isValid())
            setShadowColor(chosen);
    });
}

void CLegibilityGroup::setFrom(const TextStyle &style)
{
    loading = true;
    outline = style.outlineColor;
    shadow = style.shadowColor;
    paintSwatch(outlineSwatch, outline);
    paintSwatch(shadowSwatch, shadow);
    outlineWidth->setValue(style.outlineWidth);
    // The editor sets the shadow straight down and to the right.
    shadowOffset->setValue(qMax(qAbs(style.shadowX), qAbs(style.shadowY)));
    shadowBlur->setValue(style.shadowBlur);
    loading = false;
}

void CLegibilityGroup::setOutlineColor(const QColor &color)
{
    outline = color;
    paintSwatch(outlineSwatch, outline);
    announceOutline();
}

void CLegibilityGroup::setShadowColor(const QColor &color)
{
    shadow = color;
    paintSwatch(shadowSwatch, shadow);
    announceShadow();
}

void CLegibilityGroup::announceOutline()
{
    if (!loading)
        emit outlineChanged(outlineWidth->value(), outline);
}

void CLegibilityGroup::announceShadow()
{
    if (loading)
        return;
    const int offset = shadowOffset->value();
    // A blur alone is a glow around the letters; with no offset and no blur there is none.
    emit shadowChanged(offset, offset, shadowBlur->value(), shadow);
}

void CLegibilityGroup::paintSwatch(QToolButton *button, const QColor &color)
{
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid #ccc; min-width: 16px; }")
            .arg(color.name(QColor::HexArgb)));
}
