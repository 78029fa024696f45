// drelvo-cli: the driver operations from a terminal or a script. Ctrl+C (SIGINT) and SIGTERM
// reach the event loop through a pipe, so that the command stops between exchanges.

#include "cli.h"
#include "version.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already says "stop".
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drelvo-cli"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(DrelvoVersion));
    QTextStream out(stdout);
    QTextStream err(stderr);
    Cli cli(out, err);

    if (::pipe(signalPipe) != 0) return ExitFailed;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &cli, [&cli] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        cli.stop();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    return cli.run(QCoreApplication::arguments().mid(1));
}
