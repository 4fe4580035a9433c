#include "playercommand.h"

#include <QTime>

QStringList playerArguments(const QString &video, quint64 windowId)
{
    return {QStringLiteral("-vo"),  QStringLiteral("xv,x11,"),    QStringLiteral("-zoom"),
            QStringLiteral("-fs"),  QStringLiteral("-loop"),      QStringLiteral("0"),
            QStringLiteral("-vf"),  QStringLiteral("screenshot"), QStringLiteral("-slave"),
            QStringLiteral("-wid"), QString::number(windowId),    QStringLiteral("-osdlevel"),
            QStringLiteral("0"),    QStringLiteral("--"),         video};
}

QByteArray screenshotCommand()
{
    return QByteArrayLiteral("screenshot 0\n");
}

QByteArray pausedScreenshotCommand()
{
    return QByteArrayLiteral("pausing_keep_force screenshot 0\n");
}

QByteArray pauseCommand()
{
    return QByteArrayLiteral("pause\n");
}

QByteArray seekCommand(int seconds, bool paused)
{
    // Without a prefix, any command ends mplayer's pause; "pausing" seeks, shows the frame
    // there and pauses again ("pausing_keep_force" would not show the new frame).
    return (paused ? QByteArrayLiteral("pausing seek ") : QByteArrayLiteral("seek ")) +
           QByteArray::number(seconds) + QByteArrayLiteral(" 2\n");
}

QByteArray positionQuery()
{
    return QByteArrayLiteral("pausing_keep_force get_time_pos\n");
}

double positionAnswer(const QByteArray &line)
{
    static const QByteArray key = QByteArrayLiteral("ANS_TIME_POSITION=");
    const qsizetype at = line.lastIndexOf(key);
    if (at < 0)
        return -1;
    bool ok = false;
    const double seconds = line.mid(at + key.size()).trimmed().toDouble(&ok);
    // A video is no longer than a few days; anything else is no position.
    return ok && seconds >= 0 && seconds < 1e7 ? seconds : -1;
}

QByteArray quitCommand()
{
    return QByteArrayLiteral("quit\r\n");
}

QString elapsedText(int seconds)
{
    const int s = qMax(0, seconds);
    return QTime(0, (s / 60) % 60, s % 60).toString(QStringLiteral("hh:mm:ss"));
}

int durationSeconds(const QString &durationText)
{
    QString text = durationText;
    text.remove(QStringLiteral("Duration: "));
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("hh:mm:ss"));
    return time.isValid() ? time.hour() * 3600 + time.minute() * 60 + time.second() : 0;
}

int clockTick(int &elapsedSeconds, int totalSeconds)
{
    if (elapsedSeconds > totalSeconds)
        elapsedSeconds = 0;
    return elapsedSeconds++;
}
