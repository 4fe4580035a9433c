#include "messageboxes.h"

#include "textcolours.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

void dress(QMessageBox &box, const char *styleSheet)
{
    box.setIconPixmap(QPixmap(QStringLiteral(":/image/watermarkimages/ButtonIcons/appicon_lumivane_01_32x32.png")));
    box.setObjectName(QStringLiteral("msgBox"));
    box.setStyleSheet(QLatin1String(styleSheet));
    box.setWindowTitle(messageBoxTitle());
}

} // namespace

QString messageBoxTitle()
{
    return QStringLiteral("Orvantis");
}

int askYesNo(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    dress(box, "QMessageBox#msgBox{background-color: rgb(76, 76, 76);} QMessageBox#msgBox "
               "QLabel{color: " ORVANTIS_LIGHT_TEXT ";}");
    box.setText(text);
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    QPushButton *no = box.addButton(QMessageBox::No);
    box.exec();

    if (box.clickedButton() == yes)
        return AnswerYes;
    if (box.clickedButton() == no)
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
    QMessageBox box;
    dress(box, "QMessageBox#msgBox{background-color: rgb(76, 76, 76);} QMessageBox#msgBox "
               "QLabel{color: " ORVANTIS_LIGHT_TEXT ";}");
    box.setWindowTitle(title);
    box.setText(text);
    box.setDetailedText(details);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setModal(true);
    box.exec();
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
