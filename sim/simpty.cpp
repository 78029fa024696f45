#include "simpty.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimPtyBridge::SimPtyBridge(SimTool& tool, QString portName, QString linkPath)
    : tool(tool)
    , port(std::move(portName))
    , link(std::move(linkPath)) {
    int master = -1, slaveFd = -1;
    char name[256] = {};
    if (openpty(&master, &slaveFd, name, nullptr, nullptr) != 0)
        return;
    termios t{};
    tcgetattr(slaveFd, &t);
    cfmakeraw(&t);
    tcsetattr(slaveFd, TCSANOW, &t);
    // The bridge keeps a slave end open itself, so that the terminal does not hang up while the
    // program has not opened it yet.
    slaveHold = slaveFd;
    slave = QString::fromLocal8Bit(name);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not inherit the terminal's ends: a copy of them held open
    // there would keep the terminal up after unplug(), and the program would never see the loss.
    fcntl(master, F_SETFD, fcntl(master, F_GETFD) | FD_CLOEXEC);
    fcntl(slaveFd, F_SETFD, fcntl(slaveFd, F_GETFD) | FD_CLOEXEC);
    masterFd = master;
    QFile::remove(link);
    QFile::link(slave, link);
    tool.open(port);
    worker = std::thread([this] { serve(); });
}

SimPtyBridge::~SimPtyBridge() {
    unplug();
    QFile::remove(link);
}

void SimPtyBridge::unplug() {
    if (masterFd < 0)
        return;
    stop = true;
    if (worker.joinable())
        worker.join();
    ::close(masterFd);
    ::close(slaveHold);
    masterFd = -1;
    slaveHold = -1;
    tool.setToolPlugged(false);
}

void SimPtyBridge::serve() {
    char buffer[1024];
    while (!stop) {
        int waitMs = tool.msUntilInput(port);
        if (waitMs < 0 || waitMs > 5)
            waitMs = 5;
        pollfd pfd{masterFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, waitMs);
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
            if (n > 0)
                tool.write(port, QByteArray(buffer, int(n)));
        }
        const QByteArray out = tool.takeInput(port);
        for (int done = 0; done < out.size();) {
            const ssize_t n = ::write(masterFd, out.constData() + done, size_t(out.size() - done));
            if (n > 0)
                done += int(n);
            else if (n < 0 && errno != EAGAIN)
                break;
        }
    }
}
