#pragma once

#include <QString>

// The style sheet of an icon button: its normal, hover and pressed pictures, named inside
// the button icon resources, and the disabled picture of the same icon (disabledIconName of
// `normal`) when the resources hold one, so a button that cannot be used looks it.
QString iconButtonStyle(const QString &objectName, const QString &normal, const QString &hover,
                        const QString &pressed);

// The disabled picture of an icon: "icon_import_01_32x32.png" and its hover and active
// pictures all give "icon_import_01_disabled_32x32.png".
QString disabledIconName(const QString &iconName);

// The editors' icon buttons. A selected placement or alignment button shows its active
// picture; the others show their hover picture and flash the active one when pressed.
QString placementButtonStyle(const QString &objectName, int placement, bool selected);
// `index` 1 left, 2 centre, 3 right.
QString alignmentButtonStyle(const QString &objectName, int index, bool selected);
// `word` is bold, italic or underline; a style that is on shows its active picture.
QString toggleButtonStyle(const QString &objectName, const QString &word, bool on);
