#include "cli.h"

#include "addonvalues.h"
#include "driversession.h"
#include "frames.h"
#include "hexparser.h"
#include "imagesummary.h"
#include "openfailure.h"
#include "output.h"
#include "productindex.h"
#include "productionrun.h"
#include "qtdevice.h"
#include "serialport.h"
#include "simtool.h"
#include "wirelogfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString Program = QStringLiteral("drelvo-cli");

struct Command {
    QString name;
    QString syntax;
    QString summary;
};

const QVector<Command>& commands() {
    static const QVector<Command> list{
        {"ports", "", "list the serial ports and the one the tool answers on"},
        {"detect", "", "the driver on the line: model, product index, firmware version, mode"},
        {"read", "[NAME...]", "read the driver's parameters (all, or the ones named)"},
        {"write", "NAME=VALUE...", "write parameters, each read back and compared"},
        {"apply", "PROFILE.ini", "write the values of a profile file, verified"},
        {"save", "PROFILE.ini", "save the driver's values to a profile file"},
        {"flash", "FILE.hex", "update the driver's firmware"},
        {"dim", "LEVEL", "send the tool's dimming frame (0 to 255)"},
        {"produce", "PROFILE.ini", "program driver after driver with a profile and its own address"},
    };
    return list;
}

const char* const Examples = R"(
Examples (they run anywhere on the simulated tool):
  drelvo-cli --sim tx3 detect
  drelvo-cli --sim tx3 read address level
  drelvo-cli --sim tx2 --json write address=17 --channel 2
  drelvo-cli --sim tx1 save tx1.ini
  drelvo-cli --sim tx3 produce tx3.ini --address-start 1 --record run.csv --count 3
)";

// Every parameter name of every model, with its meaning and the models that have it.
QString parameterListing() {
    QStringList names;
    QMap<QString, QPair<QString, QStringList>> rows;
    for (const ModelInfo& m : models())
        for (const Parameter& p : parameters(m.model)) {
            if (!rows.contains(p.name)) names << p.name;
            rows[p.name].first = p.description + (p.perChannel ? QStringLiteral(", per channel") : QString());
            rows[p.name].second << m.word;
        }
    QString text = QStringLiteral("\nNames:\n");
    for (const QString& n : names)
        text += QStringLiteral("  %1 %2 (%3)\n")
                    .arg(n.leftJustified(13), rows[n].first, rows[n].second.join(", "));
    return text;
}

// A parameter of any model by name, to check a value before the model is known.
const Parameter* anyParameter(const QString& name, std::optional<DriverModel> model) {
    if (model) return findParameter(*model, name);
    for (const ModelInfo& m : models())
        if (const Parameter* p = findParameter(m.model, name)) return p;
    return nullptr;
}

std::optional<int> integer(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString channelName(int channel) {
    return QStringLiteral("CH%1").arg(channel + 1, 2, 10, QLatin1Char('0'));
}

QString outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Done:
        return "done";
    case Outcome::Failed:
        return "failed";
    case Outcome::Stopped:
        return "stopped";
    case Outcome::Differs:
        return "differs";
    }
    return {};
}

QString fromHexDownloadStep(DownloadStep step) {
    switch (step) {
    case DownloadStep::Erase:
        return "erase";
    case DownloadStep::BlockInfo:
        return "block information";
    case DownloadStep::Block:
        return "block";
    case DownloadStep::BootFlag:
        return "boot flag";
    case DownloadStep::ImageSize:
        return "image size record";
    case DownloadStep::InfoWord:
        return "information word record";
    case DownloadStep::Version:
        return "version";
    }
    return {};
}

// What the file holds, as the firmware dialog's panel shows it: each region, the stored fields.
void describeImage(Output& o, const ImageSummary& s) {
    const QPair<QString, const RegionSummary*> regions[] = {
        {"bootloader", &s.bootloader}, {"application", &s.application}, {"information-block", &s.info}};
    QJsonObject file;
    for (const auto& [name, region] : regions) {
        if (!region->found) {
            file.insert(name, QJsonValue());
            o.line(name, QStringLiteral("not in the file"));
            continue;
        }
        file.insert(name, QJsonObject{{"first", hexText(region->first)},
                                      {"last", hexText(region->last)},
                                      {"size", region->size},
                                      {"gaps", region->gaps}});
        o.line(name, QStringLiteral("%1 to %2, %3 bytes, %4 gaps")
                         .arg(hexText(region->first), hexText(region->last))
                         .arg(region->size)
                         .arg(region->gaps));
    }
    if (s.info.found) {
        const QPair<QString, const StoredImageInfo*> stored[] = {{"bootloader", &s.storedBootloader},
                                                                 {"application", &s.storedApplication}};
        for (const auto& [name, info] : stored) {
            file.insert("stored-" + name, QJsonObject{{"size", double(info->size)},
                                                      {"version", info->version},
                                                      {"information-word", hexText(info->word)}});
            o.line("stored-" + name,
                   QStringLiteral("%1, version %2, information word %3")
                       .arg(storedSizeText(info->size), hexText(info->version, 2), hexText(info->word)));
        }
    }
    file.insert("wrong-checksums", s.wrongChecksums);
    o.line("wrong-checksums", QString::number(s.wrongChecksums));
    file.insert("warnings", QJsonArray::fromStringList(imageWarnings(s)));
    o.set("file", file);
}

// One run of a command.
class Run {
public:
    Run(QTextStream& out, QTextStream& err, SimTool* sim)
        : out(out)
        , err(err)
        , sim(sim) {}

    int main(const QStringList& args, std::function<void()>& stopCurrent, const bool& stopRequested);

private:
    int usage(const QString& message) {
        err << Program << ": " << message << '\n';
        return ExitUsage;
    }
    int failure(const QString& message) {
        err << Program << ": " << message << '\n';
        return ExitFailed;
    }
    int stoppedAt(const QString& where) {
        err << Program << ": stopped by the user " << where << '\n';
        return ExitStopped;
    }
    bool parseCommand(QCommandLineParser& parser, const QString& command, const QStringList& rest);
    // Opens the port the tool answers on: --port, or the first port of the list where it does.
    int connectTool();
    // Detection, and the model the command works on.
    int detectModel(bool allowUpdateMode);
    int finish(Output& o, int status) {
        o.print(out, json);
        return status;
    }

    int ports();
    int detect();
    int read(const QStringList& names, bool addon);
    int write(const QVector<ParameterValue>& values, bool broadcast, bool verify);
    // Prints what a write or an apply did.
    int report(const QVector<ParameterValue>& values, const WriteReport& report, bool broadcast, bool verify);
    int apply(const QString& path);
    int save(const QString& path);
    int flash(const QString& path, bool bootloaderImage);
    int dim(int level);
    int produce(ProductionSetup setup, std::function<void()>& stopCurrent, const bool& stopRequested);

    QTextStream& out;
    QTextStream& err;
    SimTool* sim;
    std::unique_ptr<SimTool> ownSim;
    bool json = false;
    bool helpShown = false;
    QString portOption;
    std::optional<DriverModel> modelOption;
    std::unique_ptr<SerialPort> link;
    std::unique_ptr<WireLogFile> wireFile; // goes before the link whose log it follows
    DriverSession* session = nullptr;
    QString port;
    Detection detection;
    std::optional<DriverModel> model;
};

bool Run::parseCommand(QCommandLineParser& parser, const QString& command, const QStringList& rest) {
    parser.addHelpOption();
    if (!parser.parse(QStringList{Program + QLatin1Char(' ') + command} + rest)) {
        usage(parser.errorText());
        return false;
    }
    // Help is shown before the arguments are judged: `write --help` needs no NAME=VALUE.
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        helpShown = true;
        return false;
    }
    return true;
}

int Run::main(const QStringList& args, std::function<void()>& stopCurrent, const bool& stopRequested) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures DRELVO LED drivers through the DMX512/RDM tool.\n\nCommands:\n") + [] {
            QString list;
            for (const Command& c : commands())
                list +=
                    QStringLiteral("  %1 %2\n").arg((c.name + ' ' + c.syntax).leftJustified(22), c.summary);
            return list + QStringLiteral("\n'drelvo-cli COMMAND --help' describes a command.") + Examples;
        }());
    const QCommandLineOption portOpt("port", "The serial port of the tool.", "PATH");
    const QCommandLineOption simOpt("sim", "Run against the simulated tool: tx3, tx2, tx1 or boot.", "MODEL");
    const QCommandLineOption modelOpt(
        "model", "The driver's model when it cannot be detected (update mode, --broadcast): tx3, tx2, tx1.",
        "MODEL");
    const QCommandLineOption jsonOpt("json", "Print the result as one JSON object.");
    const QCommandLineOption logOpt("log", "Log every byte on the wire to FILE.", "FILE");
    parser.addOptions({portOpt, simOpt, modelOpt, jsonOpt, logOpt});
    const QCommandLineOption helpOpt = parser.addHelpOption();
    const QCommandLineOption versionOpt = parser.addVersionOption();
    parser.addPositionalArgument("command", "The command to run.", "COMMAND [ARGS]");
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(QStringList{Program} + args)) return usage(parser.errorText());
    if (parser.isSet(versionOpt)) {
        out << Program << ' ' << QCoreApplication::applicationVersion() << '\n';
        return ExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        if (parser.isSet(helpOpt)) {
            out << parser.helpText();
            return ExitOk;
        }
        return usage(QStringLiteral("no command given (see drelvo-cli --help)"));
    }
    json = parser.isSet(jsonOpt);
    portOption = parser.value(portOpt);
    if (parser.isSet(portOpt) && parser.isSet(simOpt)) return usage("--port and --sim exclude each other");
    if (parser.isSet(modelOpt)) {
        modelOption = modelByWord(parser.value(modelOpt));
        if (!modelOption)
            return usage(QStringLiteral("unknown model '%1' (tx3, tx2, tx1)").arg(parser.value(modelOpt)));
    }
    std::optional<DriverModel> simModel;
    bool simBoot = false;
    if (parser.isSet(simOpt)) {
        const QString word = parser.value(simOpt);
        simBoot = word == QLatin1String("boot");
        simModel = simBoot ? modelOption.value_or(DriverModel::TX3) : modelByWord(word);
        if (!simModel)
            return usage(QStringLiteral("unknown simulated model '%1' (tx3, tx2, tx1, boot)").arg(word));
    }
    // What arguments are checked against before the driver has told its model.
    const std::optional<DriverModel> known = modelOption ? modelOption : simBoot ? std::nullopt : simModel;

    const QString command = positional.first();
    const QStringList rest = positional.mid(1);
    const auto it = std::find_if(commands().begin(), commands().end(),
                                 [&](const Command& c) { return c.name == command; });
    if (it == commands().end())
        return usage(QStringLiteral("unknown command '%1' (see drelvo-cli --help)").arg(command));

    // The command's arguments, all checked before anything is sent.
    QCommandLineParser sub;
    sub.setApplicationDescription(it->summary + QLatin1Char('.'));
    const QCommandLineOption channelOpt("channel", "The channel (1, 2, 3) of values per channel; default 1.",
                                        "N");
    const QCommandLineOption broadcastOpt("broadcast",
                                          "Write to every driver on the line; nothing is read back.");
    const QCommandLineOption noVerifyOpt("no-verify", "Do not read the values back.");
    const QCommandLineOption addonOpt("addon", "Read the add-on settings too.");
    const QCommandLineOption bootloaderOpt("bootloader", "Send the file's bootloader image.");
    std::function<int()> action;
    if (command == QLatin1String("ports") || command == QLatin1String("detect")) {
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        if (!sub.positionalArguments().isEmpty())
            return usage(command + QStringLiteral(" takes no arguments"));
        action = command == QLatin1String("ports") ? std::function<int()>([this] { return ports(); })
                                                   : std::function<int()>([this] { return detect(); });
    } else if (command == QLatin1String("read")) {
        sub.addOption(addonOpt);
        sub.setApplicationDescription(it->summary + QLatin1Char('.') + parameterListing());
        sub.addPositionalArgument("NAME", "Parameters to read; all when none is named.", "[NAME...]");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        const QStringList names = sub.positionalArguments();
        for (const QString& n : names)
            if (!anyParameter(n, known))
                return usage(QStringLiteral("unknown name '%1' (see drelvo-cli read --help)").arg(n));
        action = [this, names, addon = sub.isSet(addonOpt)] { return read(names, addon); };
    } else if (command == QLatin1String("write")) {
        sub.addOptions({channelOpt, broadcastOpt, noVerifyOpt});
        sub.setApplicationDescription(it->summary + QLatin1Char('.') + parameterListing());
        sub.addPositionalArgument("NAME=VALUE", "Values to write.", "NAME=VALUE...");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        int channel = 0;
        if (sub.isSet(channelOpt)) {
            const std::optional<int> n = integer(sub.value(channelOpt));
            const int most = known ? modelInfo(*known).channelCount() : 3;
            if (!n || *n < 1 || *n > most)
                return usage(
                    QStringLiteral("--channel takes 1 to %1, not '%2'").arg(most).arg(sub.value(channelOpt)));
            channel = *n - 1;
        }
        const bool broadcast = sub.isSet(broadcastOpt);
        if (broadcast && !modelOption)
            return usage("--broadcast needs --model: many drivers cannot be detected at once");
        QVector<QPair<QString, int>> given;
        for (const QString& a : sub.positionalArguments()) {
            const int eq = a.indexOf('=');
            const QString name = a.left(eq);
            const Parameter* p = eq > 0 ? anyParameter(name, known) : nullptr;
            if (eq <= 0) return usage(QStringLiteral("'%1' is not NAME=VALUE").arg(a));
            if (!p) return usage(QStringLiteral("unknown name '%1' (see drelvo-cli write --help)").arg(name));
            std::optional<int> v = integer(a.mid(eq + 1));
            if (!v) v = p->valueNames.indexOf(a.mid(eq + 1));
            if (!v || !p->accepts(*v))
                return usage(QStringLiteral("%1 takes %2 to %3, not '%4'")
                                 .arg(name)
                                 .arg(p->min)
                                 .arg(p->max)
                                 .arg(a.mid(eq + 1)));
            given.append({name, *v});
        }
        if (given.isEmpty()) return usage("write needs NAME=VALUE (see drelvo-cli write --help)");
        action = [this, given, channel, broadcast, verify = !sub.isSet(noVerifyOpt)] {
            if (broadcast)
                model = modelOption;
            else if (const int status = detectModel(false))
                return status;
            QVector<ParameterValue> values;
            for (const auto& g : given) {
                const Parameter* p = findParameter(*model, g.first);
                if (!p)
                    return usage(QStringLiteral("the %1 has no '%2'").arg(modelInfo(*model).name, g.first));
                if (!p->accepts(g.second))
                    return usage(QStringLiteral("the %1 does not take %2=%3")
                                     .arg(modelInfo(*model).name, g.first)
                                     .arg(g.second));
                if (p->perChannel && channel >= modelInfo(*model).channelCount())
                    return usage(QStringLiteral("the %1 has no channel %2")
                                     .arg(modelInfo(*model).name)
                                     .arg(channel + 1));
                values << ParameterValue{p, p->perChannel ? channel : -1, g.second};
            }
            return write(values, broadcast, verify);
        };
    } else if (command == QLatin1String("apply") || command == QLatin1String("save")) {
        sub.addPositionalArgument("PROFILE.ini", "The profile file.");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        if (sub.positionalArguments().size() != 1)
            return usage(command + QStringLiteral(" needs one PROFILE.ini"));
        const QString path = sub.positionalArguments().first();
        if (command == QLatin1String("apply")) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return usage(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            action = [this, path] { return apply(path); };
        } else {
            const QFileInfo folder(QFileInfo(path).absolutePath());
            if (!folder.isDir() || !folder.isWritable())
                return usage(QStringLiteral("cannot write %1").arg(path));
            action = [this, path] { return save(path); };
        }
    } else if (command == QLatin1String("flash")) {
        sub.addOption(bootloaderOpt);
        sub.addPositionalArgument("FILE.hex", "The Intel HEX firmware file.");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        if (sub.positionalArguments().size() != 1) return usage("flash needs one FILE.hex");
        const QString path = sub.positionalArguments().first();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (!parseHexImages(file.readAll(), HexLayout166))
            return usage(QStringLiteral("%1 is not an Intel HEX file").arg(path));
        action = [this, path, boot = sub.isSet(bootloaderOpt)] { return flash(path, boot); };
    } else if (command == QLatin1String("produce")) {
        const QCommandLineOption startOpt("address-start", "The DMX start address of the first driver.", "N");
        const QCommandLineOption stepOpt("address-step",
                                         "Addresses from one driver to the next; default the "
                                         "model's channel count.",
                                         "S");
        const QCommandLineOption firmwareOpt("firmware", "Bring every driver to this firmware first.",
                                             "FILE.hex");
        const QCommandLineOption recordOpt(
            "record", "The record: one CSV row per driver, continued if it exists.", "FILE.csv");
        const QCommandLineOption countOpt("count", "Drivers to program; default: until Ctrl+C.", "K");
        sub.addOptions({startOpt, stepOpt, firmwareOpt, recordOpt, countOpt, noVerifyOpt});
        sub.addPositionalArgument("PROFILE.ini", "The settings every driver gets.");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        if (!known) return usage("produce needs --model (tx3, tx2, tx1): every driver is checked against it");
        if (sub.positionalArguments().size() != 1) return usage("produce needs one PROFILE.ini");
        ProductionSetup setup;
        setup.model = *known;
        const std::optional<QVector<ParameterValue>> settings =
            DriverSession::profileValues(sub.positionalArguments().first(), *known);
        if (!settings) return usage(QStringLiteral("cannot read %1").arg(sub.positionalArguments().first()));
        setup.settings = *settings;
        const std::optional<int> start = integer(sub.value(startOpt));
        if (!start) return usage("produce needs --address-start N");
        setup.addressStart = *start;
        setup.addressStep = modelInfo(*known).channelCount();
        if (sub.isSet(stepOpt)) {
            const std::optional<int> step = integer(sub.value(stepOpt));
            if (!step)
                return usage(
                    QStringLiteral("--address-step takes a number, not '%1'").arg(sub.value(stepOpt)));
            setup.addressStep = *step;
        }
        if (sub.isSet(countOpt)) {
            const std::optional<int> count = integer(sub.value(countOpt));
            if (!count || *count < 1)
                return usage(QStringLiteral("--count takes 1 or more, not '%1'").arg(sub.value(countOpt)));
            setup.count = *count;
        } else if (simModel) {
            return usage("produce on the simulated tool needs --count: its line of drivers has no end");
        }
        if (!sub.isSet(recordOpt)) return usage("produce needs --record FILE.csv");
        setup.recordPath = sub.value(recordOpt);
        setup.verify = !sub.isSet(noVerifyOpt);
        if (sub.isSet(firmwareOpt)) {
            QString error;
            setup.firmware = ProductionSetup::loadFirmware(sub.value(firmwareOpt), *known, &error);
            if (!setup.firmware) return usage(error);
        }
        action = [this, setup, &stopCurrent, &stopRequested] {
            return produce(setup, stopCurrent, stopRequested);
        };
    } else {
        sub.addPositionalArgument("LEVEL", "The dimming level, 0 to 255.");
        if (!parseCommand(sub, command, rest)) return helpShown ? ExitOk : ExitUsage;
        const std::optional<int> level =
            sub.positionalArguments().size() == 1 ? integer(sub.positionalArguments().first()) : std::nullopt;
        if (!level || *level < 0 || *level > 255) return usage("dim takes one LEVEL from 0 to 255");
        action = [this, level = *level] { return dim(level); };
    }

    // Arguments are good: from here on the wire is used.
    if (simModel && !sim) {
        ownSim = std::make_unique<SimTool>();
        ownSim->setDrivers(simModelOf(*simModel), 1, simBoot);
        sim = ownSim.get();
    }
    LinkBackend backend = sim                    ? simBackend(*sim)
                          : portOption.isEmpty() ? systemBackend()
                                                 : pathBackend(portOption);
    link = std::make_unique<SerialPort>(backend);
    if (parser.isSet(logOpt)) {
        wireFile = std::make_unique<WireLogFile>(link->wireLog());
        if (!wireFile->open(parser.value(logOpt)))
            return usage(QStringLiteral("cannot write %1").arg(parser.value(logOpt)));
    }
    DriverSession s(*link);
    session = &s;
    stopCurrent = [&s] { s.requestStop(); };
    if (stopRequested) s.requestStop();
    QObject::connect(&s, &DriverSession::progress, &s, [this](int done, int total, const QString& step) {
        if (!json) err << '[' << done + 1 << '/' << total << "] " << step << '\n';
        err.flush();
    });
    // These find the tool themselves: ports looks at every port, produce first judges its record
    // and addresses, so that a run that cannot start sends nothing.
    if (command == QLatin1String("ports") || command == QLatin1String("produce")) return action();
    if (const int status = connectTool()) return status;
    return action();
}

int Run::connectTool() {
    QStringList candidates{portOption};
    if (portOption.isEmpty()) {
        candidates = sim ? sim->listPorts() : SystemPortLister().ports();
    }
    for (const QString& name : candidates) {
        if (!link->openPort(name)) {
            if (!portOption.isEmpty())
                return failure(
                    QStringLiteral("cannot open %1: %2").arg(name, describeOpenFailure(link->openFailure())));
            continue;
        }
        if (session->checkTool()) {
            port = name;
            return ExitOk;
        }
        link->closePort();
    }
    if (!portOption.isEmpty())
        return failure(QStringLiteral("the tool does not answer on %1").arg(portOption));
    return failure("no port with the tool found (see drelvo-cli ports)");
}

int Run::detectModel(bool allowUpdateMode) {
    detection = session->detect();
    if (session->stopRequested()) return stoppedAt("during detection");
    model = modelOption ? modelOption : detection.model;
    // A driver in update mode does not tell its model: taken as the detection dialog proposes it.
    if (!model && detection.mode == Detection::Update) model = DriverModel::TX3;
    if (detection.mode == Detection::NoDriver) return failure("no driver answers");
    if (detection.mode == Detection::Update && !allowUpdateMode)
        return failure("the driver is in update mode (see drelvo-cli flash)");
    if (!model) return failure("the driver's product index names no known model (give --model)");
    return ExitOk;
}

int Run::ports() {
    Output o;
    QJsonArray list;
    const QStringList names = sim                    ? sim->listPorts()
                              : portOption.isEmpty() ? SystemPortLister().ports()
                                                     : QStringList{portOption};
    QString toolPort;
    for (const QString& name : names) {
        QString status;
        if (!link->openPort(name)) {
            status = QStringLiteral("cannot open: ") + describeOpenFailure(link->openFailure());
        } else {
            status = session->checkTool() ? QStringLiteral("tool") : QStringLiteral("no tool");
            link->closePort();
        }
        if (status == QLatin1String("tool") && toolPort.isEmpty()) toolPort = name;
        list.append(QJsonObject{{"port", name}, {"status", status}});
        o.line(name, status);
    }
    o.set("ports", list);
    o.set("tool", toolPort.isEmpty() ? QJsonValue() : QJsonValue(toolPort));
    return finish(o, toolPort.isEmpty() ? ExitFailed : ExitOk);
}

int Run::detect() {
    detection = session->detect();
    if (session->stopRequested()) return stoppedAt("during detection");
    Output o;
    const QString mode = detection.mode == Detection::Normal   ? "normal"
                         : detection.mode == Detection::Update ? "update"
                                                               : "none";
    o.set("port", port);
    o.line("port", port);
    o.set("mode", mode);
    o.line("mode", mode);
    if (detection.mode == Detection::Normal) {
        const QString name = detection.model ? modelInfo(*detection.model).name : QStringLiteral("unknown");
        o.set("model", detection.model ? QJsonValue(modelInfo(*detection.model).word) : QJsonValue());
        o.line("model", name);
        o.set("product-index", *detection.productIndex);
        o.line("product-index", QStringLiteral("%1 (0x%2)")
                                    .arg(*detection.productIndex)
                                    .arg(*detection.productIndex, 4, 16, QLatin1Char('0')));
        if (detection.firmwareVersion) {
            o.set("firmware-version", *detection.firmwareVersion);
            o.line("firmware-version", QString::number(*detection.firmwareVersion));
        }
    }
    return finish(o, detection.mode == Detection::NoDriver ? ExitFailed : ExitOk);
}

int Run::read(const QStringList& names, bool addon) {
    if (const int status = detectModel(false)) return status;
    QVector<const Parameter*> which;
    for (const QString& n : names) {
        const Parameter* p = findParameter(*model, n);
        if (!p) return usage(QStringLiteral("the %1 has no '%2'").arg(modelInfo(*model).name, n));
        which << p;
    }
    const ReadReport report = session->read(*model, which);
    Output o;
    o.set("model", modelInfo(*model).word);
    QJsonObject values;
    QString failed;
    for (const ParameterValue& v : report.values) {
        const Parameter& p = *v.parameter;
        const QJsonValue value = v.unsupported ? QJsonValue("unsupported")
                                 : v.value     ? QJsonValue(*v.value)
                                               : QJsonValue();
        if (p.perChannel) {
            QJsonArray channels = values.value(p.name).toArray();
            channels.append(value);
            values.insert(p.name, channels);
        } else {
            values.insert(p.name, value);
        }
        const QString text = v.unsupported ? QStringLiteral("unsupported")
                             : v.value     ? p.valueText(*v.value)
                                           : QStringLiteral("(no answer)");
        o.line(p.perChannel ? p.name + ' ' + channelName(v.channel) : p.name, text);
        if (!v.value && !v.unsupported && failed.isEmpty())
            failed = p.perChannel ? p.name + ' ' + channelName(v.channel) : p.name;
    }
    o.set("values", values);
    if (report.outcome == Outcome::Stopped) {
        o.print(out, json);
        return stoppedAt(QStringLiteral("after %1 values").arg(report.values.size()));
    }
    if (addon && report.outcome == Outcome::Done) {
        const AddonReport a = session->readAddon(*model);
        const AddonSettings& s = a.settings;
        QJsonObject j;
        const auto put = [&](const QString& key, const QJsonValue& v, const QString& text) {
            j.insert(key, v);
            o.line(key, v.isNull() ? QStringLiteral("(no answer)") : text);
        };
        const auto num = [](const auto& v) { return v ? QJsonValue(double(*v)) : QJsonValue(); };
        put("clo-switch", s.cloOn ? QJsonValue(*s.cloOn ? "on" : "off") : QJsonValue(),
            *s.cloOn ? "on" : "off");
        for (int i = 0; i < s.cloHours.size(); ++i) {
            put(QStringLiteral("clo-time-%1").arg(i + 1), num(s.cloHours[i]),
                QStringLiteral("%1 kh").arg(s.cloHours[i].value_or(0)));
            put(QStringLiteral("clo-level-%1").arg(i + 1), num(s.cloPercent[i]),
                QStringLiteral("%1 %").arg(s.cloPercent[i].value_or(0)));
        }
        for (int i = 0; i < s.counterSeconds.size(); ++i)
            put(QStringLiteral("counter-%1").arg(i + 1),
                s.counterSeconds[i] ? QJsonValue(operatingHoursText(*s.counterSeconds[i]).toDouble())
                                    : QJsonValue(),
                operatingHoursText(s.counterSeconds[i].value_or(0)) + QStringLiteral(" h"));
        static const QStringList modes{"disable", "fixed-timer", "midnight-centric", "ratio-rescale"};
        put("std-mode", s.stdModeIndex ? QJsonValue(modes.value(*s.stdModeIndex)) : QJsonValue(),
            modes.value(s.stdModeIndex.value_or(0)));
        if (s.midnightShift)
            put("std-midnight-shift", *s.midnightShift, QStringLiteral("%1 min").arg(*s.midnightShift));
        for (int i = 0; i < s.stdTimes.size(); ++i) {
            const QString n = QString::number(i + 1);
            const QString time = s.stdTimes[i] ? s.stdTimes[i]->toString("HH:mm") : QString();
            put("std-time-" + n, s.stdTimes[i] ? QJsonValue(time) : QJsonValue(), time);
            put("std-level-" + n, num(s.stdPercent[i]),
                QStringLiteral("%1 %").arg(s.stdPercent[i].value_or(0)));
            put("std-fade-" + n, num(s.stdFadeSeconds[i]),
                QStringLiteral("%1 s").arg(s.stdFadeSeconds[i].value_or(0)));
        }
        o.set("addon", j);
        if (a.outcome == Outcome::Stopped) {
            o.print(out, json);
            return stoppedAt("while reading the add-on settings");
        }
        if (a.outcome != Outcome::Done) failed = QStringLiteral("the add-on settings");
    }
    o.set("result", failed.isEmpty() ? "done" : "failed");
    o.print(out, json);
    if (!failed.isEmpty()) return failure(QStringLiteral("no answer to the read of %1").arg(failed));
    return ExitOk;
}

int Run::write(const QVector<ParameterValue>& values, bool broadcast, bool verify) {
    return report(values, session->write(*model, values, broadcast, verify), broadcast, verify);
}

int Run::report(const QVector<ParameterValue>& values, const WriteReport& report, bool broadcast,
                bool verify) {
    Output o;
    QJsonArray written;
    for (int i = 0; i < report.written; ++i) {
        const ParameterValue& v = values.at(i);
        QJsonObject w{{"name", v.parameter->name}, {"value", *v.value}, {"verified", verify && !broadcast}};
        if (v.parameter->perChannel) w.insert("channel", v.channel + 1);
        written.append(w);
        o.line(v.parameter->perChannel ? v.parameter->name + ' ' + channelName(v.channel) : v.parameter->name,
               v.parameter->valueText(*v.value) +
                   (verify && !broadcast ? QStringLiteral(" (verified)") : QString()));
    }
    o.set("written", written);
    o.set("result", outcomeName(report.outcome));
    QString where;
    if (report.at) {
        const ParameterValue& at = *report.at;
        where = at.parameter->perChannel ? at.parameter->name + ' ' + channelName(at.channel)
                                         : at.parameter->name;
        o.set("at",
              QJsonObject{{"name", at.parameter->name},
                          {"value", *at.value},
                          {"channel", at.parameter->perChannel ? QJsonValue(at.channel + 1) : QJsonValue()}});
    }
    if (report.readBack) o.set("read-back", *report.readBack);
    o.print(out, json);
    switch (report.outcome) {
    case Outcome::Done:
        return ExitOk;
    case Outcome::Stopped:
        return stoppedAt(QStringLiteral("at %1 (%2); %3 of %4 writes done")
                             .arg(where, report.atWritten ? "written, not read back" : "not written")
                             .arg(report.written)
                             .arg(values.size()));
    case Outcome::Differs:
        err << Program << ": " << where << " read back " << *report.readBack << ", written "
            << *report.at->value << '\n';
        return ExitDiffers;
    case Outcome::Failed:
        break;
    }
    if (report.at && report.at->unsupported)
        return failure(QStringLiteral("the driver does not take the %1").arg(where));
    return failure(QStringLiteral("no answer to the write of %1").arg(where));
}

int Run::apply(const QString& path) {
    if (const int status = detectModel(false)) return status;
    const std::optional<QVector<ParameterValue>> values = DriverSession::profileValues(path, *model);
    if (!values) return usage(QStringLiteral("cannot read %1").arg(path));
    return report(*values, *session->apply(*model, path), false, true);
}

int Run::save(const QString& path) {
    if (const int status = detectModel(false)) return status;
    const ReadReport report = session->save(*model, path);
    Output o;
    o.set("model", modelInfo(*model).word);
    o.set("profile", path);
    o.line("profile", path);
    o.set("result", outcomeName(report.outcome));
    o.print(out, json);
    if (report.outcome == Outcome::Stopped) return stoppedAt("while reading; nothing saved");
    if (report.outcome != Outcome::Done) return failure(QStringLiteral("could not save %1").arg(path));
    return ExitOk;
}

int Run::flash(const QString& path, bool bootloaderImage) {
    if (const int status = detectModel(true)) return status;
    const HexLayout layout = modelInfo(*model).hexLayout;
    QFile file(path);
    std::optional<HexImages> images;
    if (file.open(QIODevice::ReadOnly)) images = parseHexImages(file.readAll(), layout);
    if (!images) return usage(QStringLiteral("cannot read %1").arg(path));
    const QByteArray image = bootloaderImage ? images->bootloader : images->app;
    if (!(bootloaderImage ? images->hasBootloader() : images->hasApp()))
        return usage(
            QStringLiteral("%1 holds no %2 image").arg(path, bootloaderImage ? "bootloader" : "application"));
    // What the file holds is told before anything of it is sent.
    const ImageSummary summary = summarizeImages(*images, layout);
    for (const QString& warning : imageWarnings(summary))
        err << Program << ": warning: " << warning << '\n';
    if (summary.wrongChecksums > 0)
        err << Program << ": warning: " << summary.wrongChecksums << " records have a wrong checksum\n";
    err.flush();
    const FlashReport report = session->flash(
        *model, image, images->info, bootloaderImage ? FlashKind::Bootloader : FlashKind::Application,
        detection.mode == Detection::Update);
    Output o;
    describeImage(o, summary);
    o.set("image", bootloaderImage ? "bootloader" : "application");
    o.set("size", image.size());
    o.set("blocks", report.blockCount);
    o.set("result", outcomeName(report.outcome));
    o.line("image", bootloaderImage ? "bootloader" : "application");
    o.line("size", QStringLiteral("%1 bytes").arg(image.size()));
    o.line("blocks", QString::number(report.blockCount));
    if (report.failure == FlashReport::Download) {
        o.set("failed-step", fromHexDownloadStep(report.step));
        if (report.block >= 0) o.set("failed-block", report.block + 1);
    }
    // The result is printed whatever the outcome; the diagnosis follows on standard error.
    o.print(out, json);
    if (report.outcome == Outcome::Stopped)
        return stoppedAt(QStringLiteral("at %1 % of the download").arg(report.percent));
    switch (report.failure) {
    case FlashReport::None:
        return ExitOk;
    case FlashReport::EnterFailed:
        return failure("the driver did not take the enter-update-mode frame");
    case FlashReport::NotInUpdateMode:
        return failure("the driver is not in update mode");
    case FlashReport::SizeMismatch:
        return failure("the image size does not match the size the file records");
    case FlashReport::Download:
        break;
    }
    if (report.step == DownloadStep::BlockInfo || report.step == DownloadStep::Block)
        return failure(QStringLiteral("the driver did not acknowledge the %1 of block %2 of %3")
                           .arg(fromHexDownloadStep(report.step))
                           .arg(report.block + 1)
                           .arg(report.blockCount));
    return failure(
        QStringLiteral("the driver did not acknowledge the %1").arg(fromHexDownloadStep(report.step)));
}

int Run::produce(ProductionSetup setup, std::function<void()>& stopCurrent, const bool& stopRequested) {
    ProductionRun run(*link, std::move(setup));
    const QString refusal = run.prepare();
    if (!refusal.isEmpty()) return usage(refusal);
    if (const int status = connectTool()) return status;
    if (!run.continuation().isEmpty()) err << run.continuation() << '\n';
    stopCurrent = [&run] { run.requestStop(); };
    if (stopRequested) run.requestStop();

    QObject::connect(&run, &ProductionRun::prompt, [this](const QString& text) {
        err << text << '\n' << Qt::flush;
    });
    QObject::connect(&run, &ProductionRun::refused, [this](const QString& text) {
        err << text << '\n' << Qt::flush;
    });
    if (sim) {
        // On the simulated tool the program plays the person at the line too: a driver like the
        // one it started with is connected when asked for, and taken away when asked to.
        const SimDriver pattern = sim->driver();
        QObject::connect(&run, &ProductionRun::prompt, [this, pattern](const QString& text) {
            const bool connect = text != QLatin1String("Disconnect the driver.");
            sim->setDrivers(pattern.model, connect ? 1 : 0);
            if (connect) sim->setDriver(0, pattern);
        });
    }
    QObject::connect(&run, &ProductionRun::driverDone,
                     [this, &run](const DriverRecord& r, const QString& failedValue) {
                         err << ProductionRun::summary(r, failedValue) << '\n' << Qt::flush;
                         if (!json) return;
                         QJsonObject values;
                         const QVector<ParameterValue> written = run.valuesFor(r.address);
                         for (int i = 0; i < written.size() && i < r.values.size(); ++i)
                             values.insert(ProductionRun::columnName(written.at(i)),
                                           QJsonObject{{"written", r.values.at(i).written},
                                                       {"read", r.values.at(i).readBack.isEmpty()
                                                                    ? QJsonValue()
                                                                    : QJsonValue(r.values.at(i).readBack)}});
                         QJsonObject line{{"number", r.number},
                                          {"address", r.address},
                                          {"model", r.model},
                                          {"product-index", r.productIndex},
                                          {"firmware-before", r.firmwareBefore},
                                          {"firmware-after", r.firmwareAfter},
                                          {"result", r.passed ? "pass" : "fail"},
                                          {"failed-step", r.passed ? QJsonValue() : QJsonValue(r.failedStep)},
                                          {"values", values},
                                          {"duration-ms", double(r.durationMs)}};
                         out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
                     });
    const QString ended = run.run();
    stopCurrent = {};
    if (!json) {
        Output o;
        o.line("passed", QString::number(run.passed()));
        o.line("failed", QString::number(run.failed()));
        o.print(out, false);
    }
    if (stopRequested) return stoppedAt(QStringLiteral("after %1 drivers").arg(run.passed() + run.failed()));
    if (!ended.isEmpty()) {
        err << Program << ": " << ended << '\n';
        if (ended.startsWith(QLatin1String("The record file"))) return ExitFailed;
    }
    return run.failed() > 0 ? ExitDiffers : ExitOk;
}

int Run::dim(int level) {
    if (!session->dim(level)) return failure(QStringLiteral("could not write to %1").arg(port));
    Output o;
    o.set("level", level);
    o.line("level", QString::number(level));
    return finish(o, ExitOk);
}
} // namespace

Cli::Cli(QTextStream& out, QTextStream& err, SimTool* sim)
    : out(out)
    , err(err)
    , givenSim(sim) {}

Cli::~Cli() = default;

int Cli::run(const QStringList& args) {
    Run r(out, err, givenSim);
    const int status = r.main(args, stopCurrent, stopped);
    stopCurrent = {};
    out.flush();
    err.flush();
    return status;
}

void Cli::stop() {
    stopped = true;
    if (stopCurrent) stopCurrent();
}
