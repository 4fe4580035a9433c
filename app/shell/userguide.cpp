#include "userguide.h"

#include <QFile>

namespace {

const QString beginMarker = QStringLiteral("<!-- help:begin -->");
const QString endMarker = QStringLiteral("<!-- help:end -->");

} // namespace

QString userGuideOf(const QString &readme)
{
    const qsizetype begin = readme.indexOf(beginMarker);
    const qsizetype end = begin < 0 ? -1 : readme.indexOf(endMarker, begin);
    if (begin < 0 || end < 0)
        return readme;
    const qsizetype start = begin + beginMarker.size();
    return readme.mid(start, end - start).trimmed() + QLatin1Char('\n');
}

QString userGuide()
{
    QFile readme(QStringLiteral(":/help/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    return userGuideOf(QString::fromUtf8(readme.readAll()));
}

QStringList guideSectionTitles(const QString &markdown)
{
    QStringList titles;
    bool inCode = false;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("```"))) {
            inCode = !inCode;
            continue;
        }
        if (!inCode && line.startsWith(QLatin1String("## ")))
            titles << line.mid(3).trimmed();
    }
    return titles;
}
