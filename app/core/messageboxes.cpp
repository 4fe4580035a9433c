#include "messageboxes.h"

#include "textcolours.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

const char *const boxStyle = "QMessageBox#msgBox{background-color: rgb(76, 76, 76);} QMessageBox#msgBox "
                             "QLabel{color: " ORVANTIS_LIGHT_TEXT ";}";

// A box over the window the user works in (the dialog it is about), or over `parent`. Made on
// the heap: should that window go while the box is open, the box goes with it.
QPointer<QMessageBox> newBox(QWidget *parent)
{
    QPointer<QMessageBox> box = new QMessageBox(parent ? parent : QApplication::activeWindow());
    box->setIconPixmap(
        QPixmap(QStringLiteral(":/image/watermarkimages/ButtonIcons/appicon_lumivane_01_32x32.png")));
    box->setObjectName(QStringLiteral("msgBox"));
    box->setStyleSheet(QLatin1String(boxStyle));
    box->setWindowTitle(messageBoxTitle());
    return box;
}

} // namespace

QString messageBoxTitle()
{
    return QStringLiteral("Orvantis");
}

int askYesNo(QWidget *parent, const QString &text)
{
    QPointer<QMessageBox> box = newBox(parent);
    box->setText(text);
    QPushButton *yes = box->addButton(QMessageBox::Yes);
    QPushButton *no = box->addButton(QMessageBox::No);
    box->exec();
    if (!box)
        return AnswerNone;
    const QAbstractButton *clicked = box->clickedButton();
    delete box;
    if (clicked == yes)
        return AnswerYes;
    if (clicked == no)
        return AnswerNo;
    return AnswerNone;
}

void showNotice(const QString &text)
{
    showNotice(text, messageBoxTitle());
}

namespace {

void showBox(const QString &text, const QString &title, const QString &details)
{
    QPointer<QMessageBox> box = newBox(nullptr);
    box->setWindowTitle(title);
    box->setText(text);
    box->setDetailedText(details);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->setModal(true);
    box->exec();
    delete box;
}

} // namespace

void showNotice(const QString &text, const QString &title)
{
    showBox(text, title, QString());
}

void showFailure(const QString &text, const QString &details)
{
    showBox(text, messageBoxTitle(), details);
}
