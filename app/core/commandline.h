#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A program's own command line: --help, --version and the operands it takes. It is read once
// before the program opens its display, so that --help and --version answer on a terminal
// without one, and once more after Qt has taken its own options (-platform, -style, ...).

// What --help says about a program.
struct ProgramUsage
{
    QString name; // as the user types it
    QString version;
    QString description;
    QString operandName; // empty: the program takes no operands
    QString operandHelp;
};

// What a command line asks of the program.
struct CommandLineRequest
{
    enum Kind { Run, ShowHelp, ShowVersion, Refuse };
    Kind kind = Run;
    // The help, the version line, or what is wrong with the command line.
    QString text;
    QStringList operands;
};

CommandLineRequest readCommandLine(const ProgramUsage &usage, const QStringList &arguments);

// Tells what a request that ends the program has to say (help and version on standard output,
// a refusal on standard error) and returns the exit status: 0, or 2 for a refusal. Nothing
// for a request to run.
std::optional<int> answerCommandLine(const CommandLineRequest &request);

// argv as text, for reading before an application object exists.
QStringList argumentList(int argc, char **argv);
