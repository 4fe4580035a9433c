#include "runprogress.h"

#include <QtMath>

namespace {

// The first moments of a run say little about its pace: no time left before these.
constexpr double leastShareForEstimate = 0.02;
constexpr qint64 leastElapsedForEstimateMs = 1000;

QString clockText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(rest.rightJustified(5, QLatin1Char('0')))
                     : rest;
}

} // namespace

RunProgress runProgress(double written, double total, qint64 elapsedMs)
{
    RunProgress progress;
    if (!(total > 0) || !(written > 0) || !qIsFinite(written) || !qIsFinite(total))
        return progress;
    const double share = qBound(0.0, written / total, 1.0);
    progress.permille = int(share * 1000.0);
    if (share >= leastShareForEstimate && elapsedMs >= leastElapsedForEstimateMs)
        progress.secondsLeft = qRound64(elapsedMs / 1000.0 * (1.0 - share) / share);
    return progress;
}

QString progressText(const RunProgress &progress)
{
    const QString percent = QStringLiteral("%1 %").arg(progress.permille / 10);
    if (progress.secondsLeft < 0)
        return percent;
    return QStringLiteral("%1 · about %2 left").arg(percent, clockText(progress.secondsLeft));
}
