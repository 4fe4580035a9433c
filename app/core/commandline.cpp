#include "commandline.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr int refused = 2;

QString helpText(const QCommandLineParser &parser, const ProgramUsage &usage)
{
    // Qt names the program after the path it was started by, or a placeholder when no
    // application object exists yet; --help names it as the user types it.
    QString text = parser.helpText();
    const QString options = QStringLiteral(" [options]");
    const qsizetype end = text.indexOf(options);
    if (end >= 0)
        text.replace(0, end, QStringLiteral("Usage: ") + usage.name);
    return text;
}

} // namespace

CommandLineRequest readCommandLine(const ProgramUsage &usage, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(usage.description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({help, version});
    if (!usage.operandName.isEmpty())
        parser.addPositionalArgument(usage.operandName, usage.operandHelp,
                                     QStringLiteral("[%1...]").arg(usage.operandName));

    CommandLineRequest request;
    const auto refuse = [&](const QString &why) {
        request.kind = CommandLineRequest::Refuse;
        request.operands.clear();
        request.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(usage.name, why);
        return request;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        request.kind = CommandLineRequest::ShowHelp;
        request.text = helpText(parser, usage);
        return request;
    }
    if (parser.isSet(version)) {
        request.kind = CommandLineRequest::ShowVersion;
        request.text = usage.name + QLatin1Char(' ') + usage.version + QLatin1Char('\n');
        return request;
    }
    request.operands = parser.positionalArguments();
    if (usage.operandName.isEmpty() && !request.operands.isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(request.operands.first()));
    return request;
}

std::optional<int> answerCommandLine(const CommandLineRequest &request)
{
    switch (request.kind) {
    case CommandLineRequest::Run:
        return std::nullopt;
    case CommandLineRequest::ShowHelp:
    case CommandLineRequest::ShowVersion:
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case CommandLineRequest::Refuse:
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return refused;
    }
    return std::nullopt;
}

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
