#pragma once

// What the tests of the sharing dialogs reach a dialog's controls and files with.

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <QtTest>

// The control of `dialog` named `name`; a test that misses one stops at once.
template <typename T> T *control(QWidget *dialog, const char *name)
{
    auto *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline QPushButton *button(QWidget *dialog, const char *name)
{
    return control<QPushButton>(dialog, name);
}

inline QLineEdit *line(QWidget *dialog, const char *name)
{
    return control<QLineEdit>(dialog, name);
}

// The file at `path` may be read and written by its owner, and by nobody else.
inline bool ownerOnly(const QString &path)
{
    return QFile::permissions(path) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// `dialog` carries `title`, the object name "this" that the dark style sheet names, and the
// fixed `size`.
inline void verifyDialogFrame(QWidget *dialog, const QString &title, const QSize &size)
{
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->objectName(), QStringLiteral("this"));
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);
}
