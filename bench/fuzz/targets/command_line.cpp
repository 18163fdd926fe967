// The program's command line: NUL-separated arguments after the program
// name, as a desktop entry, a script or the user may give them. Checks that
// every request read was asked for by an argument of its own name, and that
// each request's single-instance message reads back as that request.

#include "fuzzsupport.h"

#include "app/commandline.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{QStringLiteral("haloscape")};
    for (const QByteArray &argument : FuzzSupport::bytes(data, size).split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    const CommandLine commandLine(arguments);

    const QString all = arguments.join(QLatin1Char(' '));
    for (CommandLine::Request request : commandLine.requests()) {
        const QString message = CommandLine::message(request);
        const QString name = message.mid(message.indexOf(QLatin1Char(':')) + 1);
        FUZZ_CHECK(all.contains(name), QStringLiteral("request %1 read from: %2").arg(name, all));
        CommandLine::Request back;
        FUZZ_CHECK(CommandLine::requestFromMessage(message, back) && back == request,
                   QStringLiteral("the message of %1 does not read back").arg(name));
    }
    if (commandLine.helpRequested() || commandLine.versionRequested())
        FUZZ_CHECK(all.contains(QLatin1Char('h')) || all.contains(QLatin1Char('v')),
                   QStringLiteral("help or version read from: ") + all);
    return 0;
}
