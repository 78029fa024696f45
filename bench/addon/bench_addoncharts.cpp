// How long the add-on dialog spends bringing its charts up to date on each change of a value,
// during full reads of the constant lumen output curve and of the smart timer dim schedule from
// a tool that answers at once. The pauses between steps should set the pace, not the charts:
// the target is a median under 5 ms per rebuild.
//
// A change is timed from the box's first change notification (textChanged of a spin box,
// dateTimeChanged of a time edit, both emitted before the value notification the dialog
// listens to) to the bench's own value-notification slot, connected after the dialog's.

#include "addonfunctionswin.h"
#include "chartscompat.h"
#include "frames.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    QVector<double> ms;
    int rebuilds = 0;

    QString summary() const {
        QVector<double> s = ms;
        std::sort(s.begin(), s.end());
        if (s.isEmpty()) return QStringLiteral("no samples");
        auto at = [&](double q) { return s.at(qMin(s.size() - 1, int(q * s.size()))); };
        return QStringLiteral("%1 changes, %2 redraws; per change: median %3 ms, p90 %4 ms, max %5 ms")
            .arg(s.size())
            .arg(rebuilds)
            .arg(at(0.5), 0, 'f', 2)
            .arg(at(0.9), 0, 'f', 2)
            .arg(s.last(), 0, 'f', 2);
    }
};

// Times every change of the given boxes that reaches the dialog, and counts the curve's redraws.
class ChangeClock : public QObject {
public:
    ChangeClock(QChartView* view, Figures& figures)
        : figures(figures) {
        auto* curve = static_cast<QXYSeries*>(view->chart()->series().constFirst());
        connect(curve, &QXYSeries::pointsReplaced, this, [this] { ++this->figures.rebuilds; });
    }

    void watch(QSpinBox* box) {
        connect(box, &QSpinBox::textChanged, this, &ChangeClock::begin);
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &ChangeClock::end);
    }
    void watch(QTimeEdit* edit) {
        connect(edit, &QTimeEdit::dateTimeChanged, this, &ChangeClock::begin);
        connect(edit, &QTimeEdit::timeChanged, this, &ChangeClock::end);
    }

private:
    void begin() {
        if (depth++ == 0) clock.start();
    }
    void end() {
        if (--depth == 0) figures.ms << clock.nsecsElapsed() / 1e6;
    }

    Figures& figures;
    QElapsedTimer clock;
    int depth = 0;
};

bool waitForStatus(QLabel* status, const QString& text, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (status->text() != text && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return status->text() == text;
}

template <typename T> QList<T*> named(QWidget* root, const char* prefix, int count) {
    QList<T*> list;
    for (int i = 1; i <= count; ++i)
        list << root->findChild<T*>(QString::fromLatin1(prefix) + QString::number(i));
    return list;
}

// New values in the simulated driver for read number `round`, so that every box changes.
void loadDriver(SimTool& tool, int round) {
    using namespace frames;
    for (int i = 0; i < 8; ++i) {
        tool.setParam(ParamCloTimeStep, 0, i, quint32(1 + round % 2 + i * 30));
        tool.setParam(ParamCloLevelStep, 0, i, quint32(140 + 10 * i + 5 * (round % 2)));
    }
    for (int i = 0; i < 5; ++i) {
        tool.setParam(ParamStdTimeStep, 0, i, quint32(10 + 40 * i + round % 2));
        tool.setParam(ParamStdLevelStep, 0, i, quint32(30 + 40 * i + 3 * (round % 2)));
    }
}

double medianMs(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = 10;

    SimTool tool;
    tool.setDrivers(SimModel::TX3);
    SerialPort port(simBackend(tool));
    port.openPort(QStringLiteral("ttyUSB0"));

    AddonFunctionsWin win(port, 166, 0);
    win.show();
    auto* status = win.findChild<QLabel*>(QStringLiteral("LabelStatus"));
    auto* cloView = win.findChild<QChartView*>(QStringLiteral("ChartViewCLO"));
    auto* stdView = win.findChild<QChartView*>(QStringLiteral("ChartViewSTD"));

    Figures clo, stdFigures;
    ChangeClock cloClock(cloView, clo), stdClock(stdView, stdFigures);
    for (QSpinBox* box :
         named<QSpinBox>(&win, "spinBoxCLOHour", 8) + named<QSpinBox>(&win, "spinBoxCLOPercent", 8))
        cloClock.watch(box);
    for (QTimeEdit* edit : named<QTimeEdit>(&win, "timeEditSTDTime", 5))
        stdClock.watch(edit);
    for (QSpinBox* box : named<QSpinBox>(&win, "spinBoxSTDPercent", 5))
        stdClock.watch(box);

    // Each read on its own tab, as the user makes it: the chart read into is the one shown.
    auto* tabs = win.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    auto fullRead = [&](const char* button, const QString& done, int timeoutMs) {
        tabs->setCurrentIndex(QByteArray(button).contains("CLO") ? 0 : 1);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        emit win.findChild<QPushButton*>(QString::fromLatin1(button))->released();
        if (!waitForStatus(status, done, timeoutMs)) {
            std::fprintf(stderr, "read did not finish: %s\n", qPrintable(status->text()));
            std::exit(1);
        }
        return t.elapsed();
    };

    // Reads against a tool that answers at once, with the pauses shortened to about 1 ms.
    setTiming(Timing().scaledDown(1000));
    qint64 cloTotal = 0, stdTotal = 0;
    for (int r = 0; r < rounds; ++r) {
        loadDriver(tool, r);
        cloTotal += fullRead("btnReadCLO", QStringLiteral("Read CLO info successfully."), 10000);
        stdTotal += fullRead("btnReadSTD", QStringLiteral("Read STD parameters successfully."), 10000);
    }
    std::printf("Full CLO read x%d (shortened pauses), %lld ms per read: %s\n", rounds, cloTotal / rounds,
                qPrintable(clo.summary()));
    std::printf("Full STD read x%d (shortened pauses), %lld ms per read: %s\n", rounds, stdTotal / rounds,
                qPrintable(stdFigures.summary()));

    // The redraw alone, and with the view repainted at once, called directly.
    for (auto [name, view, rebuild] : {std::tuple<const char*, QChartView*, void (AddonFunctionsWin::*)()>{
                                           "CLO", cloView, &AddonFunctionsWin::CLODrawChart},
                                       std::tuple<const char*, QChartView*, void (AddonFunctionsWin::*)()>{
                                           "STD", stdView, &AddonFunctionsWin::STDDrawChart}}) {
        tabs->setCurrentIndex(view == cloView ? 0 : 1);
        QCoreApplication::processEvents();
        QVector<double> alone, painted;
        QElapsedTimer t;
        for (int i = 0; i < 200; ++i) {
            t.start();
            (win.*rebuild)();
            alone << t.nsecsElapsed() / 1e6;
            t.start();
            (win.*rebuild)();
            view->viewport()->repaint();
            painted << t.nsecsElapsed() / 1e6;
        }
        std::printf(
            "%s chart, 200 direct redraws: median %.2f ms; with an immediate repaint: median %.2f ms\n", name,
            medianMs(alone), medianMs(painted));
    }

    // One read each at the program's own pauses, for scale.
    setTiming(Timing());
    loadDriver(tool, 1);
    const qint64 cloReal = fullRead("btnReadCLO", QStringLiteral("Read CLO info successfully."), 20000);
    const qint64 stdReal = fullRead("btnReadSTD", QStringLiteral("Read STD parameters successfully."), 20000);
    std::printf("At the program's own pauses: full CLO read %lld ms, full STD read %lld ms\n", cloReal,
                stdReal);
    return 0;
}
