#include "watermarktiming.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <random>

bool WatermarkTiming::operator==(const WatermarkTiming &other) const
{
    return fromMs == other.fromMs && toMs == other.toMs && fadeInMs == other.fadeInMs &&
           fadeOutMs == other.fadeOutMs && showMs == other.showMs && everyMs == other.everyMs &&
           moveEveryMs == other.moveEveryMs && movePlaces == other.movePlaces &&
           randomOrder == other.randomOrder && seed == other.seed;
}

std::optional<QString> timingProblem(const WatermarkTiming &timing)
{
    const auto within = [](int ms) { return ms >= 0 && ms <= longestTimingMs; };
    if (!within(timing.fromMs))
        return QStringLiteral("the start is not a time in the video");
    if (timing.toMs != -1 && !within(timing.toMs))
        return QStringLiteral("the end is not a time in the video");
    if (timing.toMs != -1 && timing.toMs <= timing.fromMs)
        return QStringLiteral("it ends before it starts");
    if (!within(timing.fadeInMs) || !within(timing.fadeOutMs))
        return QStringLiteral("a fade is not a length of time");
    if (timing.toMs != -1 && qint64(timing.fadeInMs) + timing.fadeOutMs > timing.toMs - timing.fromMs)
        return QStringLiteral("its fades are longer than the time it shows");
    if ((timing.showMs == 0) != (timing.everyMs == 0) || !within(timing.showMs) || !within(timing.everyMs))
        return QStringLiteral("its repeat needs both how long it shows and how often");
    if (timing.repeats() && timing.showMs >= timing.everyMs)
        return QStringLiteral("its repeat shows longer than it repeats");
    if (timing.moveEveryMs != 0 && (timing.moveEveryMs < shortestMoveMs || !within(timing.moveEveryMs)))
        return QStringLiteral("it moves more often than every %1 seconds").arg(shortestMoveMs / 1000.0);
    QSet<int> seen;
    for (const int place : timing.movePlaces) {
        if (place < 1 || place > 9)
            return QStringLiteral("a place it moves to is not on the 3 x 3 grid");
        if (seen.contains(place))
            return QStringLiteral("a place it moves to is named twice");
        seen.insert(place);
    }
    return std::nullopt;
}

QList<int> movingOrder(const WatermarkTiming &timing)
{
    QList<int> order = timing.movePlaces.isEmpty() ? QList<int>{1, 3, 9, 7} : timing.movePlaces;
    if (timing.randomOrder) {
        // The generator's numbers are fixed by the C++ standard, and the shuffle is our own,
        // so a seed gives the same order on every computer and with every library.
        std::mt19937 random(timing.seed);
        for (qsizetype i = order.size() - 1; i > 0; --i)
            order.swapItemsAt(i, qsizetype(random() % quint32(i + 1)));
    }
    return order;
}

double timingAlpha(const WatermarkTiming &timing, double seconds, double videoSeconds)
{
    const double ms = seconds * 1000.0;
    if (ms < timing.fromMs || (timing.toMs >= 0 && ms >= timing.toMs))
        return 0.0;
    if (timing.repeats() && std::fmod(ms - timing.fromMs, double(timing.everyMs)) >= timing.showMs)
        return 0.0;
    double alpha = 1.0;
    if (timing.fadeInMs > 0)
        alpha = qMin(alpha, (ms - timing.fromMs) / timing.fadeInMs);
    const double end = timing.toMs >= 0 ? timing.toMs : (videoSeconds > 0 ? videoSeconds * 1000.0 : -1);
    if (timing.fadeOutMs > 0 && end >= 0)
        alpha = qMin(alpha, (end - ms) / timing.fadeOutMs);
    return qBound(0.0, alpha, 1.0);
}

int placementAt(const WatermarkTiming &timing, double seconds, int own)
{
    if (!timing.moves())
        return own;
    const QList<int> order = movingOrder(timing);
    const double since = qMax(0.0, seconds * 1000.0 - timing.fromMs);
    const qint64 step = qint64(std::floor(since / timing.moveEveryMs));
    return order.at(int(step % order.size()));
}

QString clockText(int ms)
{
    const int seconds = ms / 1000;
    QString text = seconds >= 3600
                       ? QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600)
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                       : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (const int rest = ms % 1000; rest != 0) {
        QString fraction = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text;
}

std::optional<int> parseClock(const QString &text)
{
    static const QRegularExpression clock(
        QStringLiteral("^(?:(?:(\\d{1,2}):)?(\\d{1,4}):)?(\\d{1,5})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch match = clock.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool hasHours = match.capturedLength(1) > 0;
    const bool hasMinutes = match.capturedLength(2) > 0;
    const qint64 hours = match.captured(1).toLongLong();
    const qint64 minutes = match.captured(2).toLongLong();
    const qint64 seconds = match.captured(3).toLongLong();
    // Below a larger unit, a unit stays under 60 ("1:75" is a typing slip, not 2:15).
    if ((hasMinutes && seconds >= 60) || (hasHours && minutes >= 60))
        return std::nullopt;
    const qint64 fraction = match.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    const qint64 ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    if (ms > longestTimingMs)
        return std::nullopt;
    return int(ms);
}

QString timingSummary(const WatermarkTiming &timing)
{
    QStringList parts;
    if (timing.fromMs > 0 && timing.toMs >= 0)
        parts << clockText(timing.fromMs) + QLatin1Char('-') + clockText(timing.toMs);
    else if (timing.fromMs > 0)
        parts << QStringLiteral("from ") + clockText(timing.fromMs);
    else if (timing.toMs >= 0)
        parts << QStringLiteral("to ") + clockText(timing.toMs);
    if (timing.repeats())
        parts << clockText(timing.showMs) + QStringLiteral(" every ") + clockText(timing.everyMs);
    if (timing.fadeInMs > 0 && timing.fadeOutMs > 0)
        parts << QStringLiteral("fades");
    else if (timing.fadeInMs > 0)
        parts << QStringLiteral("fade in");
    else if (timing.fadeOutMs > 0)
        parts << QStringLiteral("fade out");
    if (timing.moves())
        parts << QStringLiteral("moves");
    return parts.join(QStringLiteral(", "));
}
