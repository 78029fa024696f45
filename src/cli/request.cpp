/*
 * Turns the words of a command line into a checked Request, or into a text and an exit status when
 * there is nothing to run. Two tables describe the global options and the commands, and the
 * parser, the help and the search for the command word are built from them. parseRequest finds the
 * command, gives the parser that command's options, answers --version and --help, then fills the
 * Request and checks it. The first problem met ends the work with a refusal. The model is settled
 * before the command's own arguments, because names, channels and ranges depend on it.
 */
#include "request.h"

#include "models.h"
#include "parameters.h"
#include "recordstore.h"
#include "recordtarget.h"
#include "valueforms.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>

namespace {
// Stands in front of refusals and the version, and takes the program name's place at the head of
// the list given to the parser.
const QString Program = QStringLiteral("drelvo-cli");

// One row serves both option(), which registers it with the parser, and commandIndex(), which must
// know whether the next word is its value.
struct OptionRow {
    const char* name;
    const char* description;
    const char* value; // nullptr: a flag
};

// The options every command takes, before or after it.
const QVector<OptionRow> GlobalOptions{
    {"port", "The serial port of the tool.", "PATH"},
    {"sim", "Run against the simulated tool: tx3, tx2, tx1 or boot.", "MODEL"},
    {"model", "The driver's model when it cannot be detected (update mode, --broadcast): tx3, tx2, tx1.",
     "MODEL"},
    {"json", "Print the result as one JSON object.", nullptr},
    {"log", "Log every byte on the wire to FILE.", "FILE"},
    {"pace", "windows (default): the configurator windows' rhythm; fast: each answer taken when whole, no pause "
             "after a read, the model's settle time after a write, every write read back, back to the windows' "
             "pace after an unanswered attempt.",
     "PACE"},
};

// A command's options are registered only when that command is the one given, so an option of
// another command is refused by the parser as unknown.
struct CommandRow {
    Request::Command command;
    const char* word;
    const char* syntax;
    const char* summary;
    QVector<OptionRow> options;
    const char* positional;     // its name in the help; nullptr: none
    const char* positionalHelp;
    const char* globals; // which global options it needs, for its help
};

// Shared by write and produce, so that both take the same flag with the same help.
const OptionRow NoVerify{"no-verify", "Do not read the values back.", nullptr};
const char* const RecordHelp =
    "The record: FILE.csv (one row per driver, continued if it exists), FILE.sqlite or FILE.db, or "
    "postgresql://user@host:port/dbname[?sslmode=...] (the password from ~/.pgpass or PGPASSWORD, never here).";
// Help text only: the parser takes all the global options with every command, whether or not they
// are named here.
const char* const ToolGlobals = "--port PATH or --sim MODEL chooses the tool (default: the first port where it "
                                "answers); --json, --log FILE.";
const char* const DriverGlobals = "--port PATH or --sim MODEL chooses the tool (default: the first port where it "
                                  "answers); --model MODEL where the driver cannot tell its model; --pace "
                                  "windows|fast; --json, --log FILE.";

// Built at the first call and kept until the program ends, so parseRequest can hold an iterator to
// its row, and two calls give the begin and end of the same vector.
const QVector<CommandRow>& commands() {
    static const QVector<CommandRow> rows{
        {Request::Command::Ports, "ports", "", "list the serial ports and the one the tool answers on", {}, nullptr,
         nullptr, "--port PATH or --sim MODEL: the ports looked at; --json."},
        {Request::Command::Detect, "detect", "", "the driver on the line: model, product index, firmware version, mode",
         {}, nullptr, nullptr, ToolGlobals},
        {Request::Command::Read, "read", "[NAME...]", "read the driver's parameters (all, or the ones named)",
         {{"addon", "Read the add-on settings too.", nullptr}}, "NAME", "Parameters to read; all when none is named.",
         DriverGlobals},
        {Request::Command::Write, "write", "NAME=VALUE...", "write parameters, each read back and compared",
         {{"channel", "The channel (1, 2, 3) of values per channel; default 1.", "N"},
          {"broadcast", "Write to every driver on the line; nothing is read back (needs --model).", nullptr},
          NoVerify,
          {"from", "Write the values that a saved `read` printed (plain or --json) in FILE (not its counters).", "FILE"}},
         "NAME=VALUE", "Values to write, in the form `read` prints them.", DriverGlobals},
        {Request::Command::Apply, "apply", "PROFILE.ini", "write the values of a profile file, verified", {},
         "PROFILE.ini", "The profile file.", DriverGlobals},
        {Request::Command::Save, "save", "PROFILE.ini", "save the driver's values to a profile file", {},
         "PROFILE.ini", "The profile file.", DriverGlobals},
        {Request::Command::Flash, "flash", "FILE.hex", "update the driver's firmware",
         {{"bootloader", "Send the file's bootloader image.", nullptr}}, "FILE.hex", "The Intel HEX firmware file.",
         "--port PATH or --sim MODEL chooses the tool; --model MODEL for a driver in update mode (default tx3); "
         "--json, --log FILE."},
        {Request::Command::Settle, "settle", "",
         "find the shortest settle time after a write that verifies on this driver",
         {{"up-to", "The longest wait after a write to try, in ms; default 200.", "MS"}}, nullptr, nullptr,
         "--port PATH or --sim MODEL chooses the tool; --json, --log FILE. The driver's CH01 address is written "
         "away and back, and its own value written back at the end. Compare the result with the model table's "
         "settle time that --pace fast waits."},
        {Request::Command::Dim, "dim", "LEVEL", "send the tool's dimming frame (0 to 255)", {}, "LEVEL",
         "The dimming level, 0 to 255.", ToolGlobals},
        {Request::Command::Produce, "produce", "PROFILE.ini",
         "program driver after driver with a profile and its own address, on one tool or several",
         {{"address-start", "The DMX start address of the first driver.", "N"},
          {"address-step", "Addresses from one driver to the next; default the model's channel count.", "S"},
          {"firmware", "Bring every driver to this firmware first.", "FILE.hex"},
          {"record", RecordHelp, "RECORD"},
          {"join-run", "Join run ID of the record's database (or the newest open one: latest), with its "
                       "addresses; default: a new run.", "ID|latest"},
          {"count", "Drivers to program; default: until Ctrl+C. With several tools: drivers that are to pass.",
           "K"},
          NoVerify,
          {"tools", "With --sim: a station of N simulated tools.", "N"},
          {"unit-list", "The units' identifications, one a line, taken in order; the run ends with the list. "
                        "'-' reads them from standard input (a scanner types a line and Enter).",
           "FILE"},
          {"operator", "The operator's name, in every row of the record.", "NAME"}},
         "PROFILE.ini", "The settings every driver gets.",
         "--model MODEL (required: every driver is checked against it); --port PATH chooses the tool, given once "
         "for each tool of a station, or --sim MODEL; --pace windows|fast (each tool's cycle at that pace); "
         "--json (one line a driver), --log FILE (one tool)."},
        {Request::Command::Record, "record", "init|export",
         "set up a record's database (init), or write a run in the CSV record's columns (export)",
         {{"record", RecordHelp, "RECORD"},
          {"run", "The run to write; default the newest.", "ID"},
          {"format", "csv or json.", "FORMAT"}},
         "init|export", "init: create or upgrade the record's tables (as their owner, once); export: write a run.",
         "--json is --format json; no tool is needed."},
    };
    return rows;
}

// The raw string opens with a line break, which ends the sentence that mainDescription() puts
// before it.
const char* const Examples = R"(
Examples (they run anywhere on the simulated tool):
  drelvo-cli --sim tx3 detect
  drelvo-cli --sim tx3 read address level
  drelvo-cli --sim tx2 --json write address=17 --channel 2
  drelvo-cli --sim tx3 write clo-level-1=70 std-mode=fixed-timer std-time-1=22:00
  drelvo-cli --sim tx1 save tx1.ini
  drelvo-cli --sim tx3 --pace fast read
  drelvo-cli --sim tx3 settle
  drelvo-cli --sim tx3 produce tx3.ini --model tx3 --address-start 1 --record run.csv --count 3
  drelvo-cli record export --record runs.sqlite --format csv
  drelvo-cli record init --record postgresql://owner@db.example/records
  drelvo-cli --sim tx3 produce tx3.ini --model tx3 --address-start 1 --record run.csv --count 8 --tools 4
)";

// The command and its syntax are padded to 22 characters so that the summaries line up: "read
// [NAME...]" is 14 long and gets 8 spaces. A longer entry would not be cut, only push its summary
// to the right.
QString mainDescription() {
    QString list;
    for (const CommandRow& c : commands())
        list += QStringLiteral("  %1 %2\n")
                    .arg((QString::fromLatin1(c.word) + ' ' + QString::fromLatin1(c.syntax)).leftJustified(22),
                         QString::fromLatin1(c.summary));
    return QStringLiteral("Configures DRELVO LED drivers through the DMX512/RDM tool.\n\nCommands:\n") + list +
           QStringLiteral("\n'drelvo-cli COMMAND --help' describes a command.") + Examples;
}

// Every parameter name of every model, with its meaning and the models that have it.
QString parameterListing() {
    // Keeps the names in the order they are first met, model after model; the map alone would list
    // them alphabetically.
    QStringList names;
    QMap<QString, QPair<QString, QStringList>> rows;
    for (const ModelInfo& m : models())
        for (const Parameter& p : parameters(m.model)) {
            // Must come before the two lines below: rows[p.name] creates the entry, and after that
            // the name would no longer count as new.
            if (!rows.contains(p.name)) names << p.name;
            // Written again for each model that has the name, so the last model's description is
            // the one shown, while the models' words add up.
            rows[p.name].first = p.description + (p.perChannel ? QStringLiteral(", per channel") : QString());
            rows[p.name].second << m.word;
        }
    QString text = QStringLiteral("\nNames:\n");
    for (const QString& n : names)
        text += QStringLiteral("  %1 %2 (%3)\n").arg(n.leftJustified(13), rows[n].first, rows[n].second.join(", "));
    return text;
}

// A row with a value name makes an option that needs a value; nullptr makes a flag. commandIndex()
// tests the same field, so both agree on which words are values.
QCommandLineOption option(const OptionRow& row) {
    return row.value ? QCommandLineOption(QString::fromLatin1(row.name), QString::fromLatin1(row.description),
                                          QString::fromLatin1(row.value))
                     : QCommandLineOption(QString::fromLatin1(row.name), QString::fromLatin1(row.description));
}

// The first word that is neither an option nor an option's value: the command.
int commandIndex(const QStringList& args) {
    // The command is not known yet, so the options of all commands are gathered. An option name
    // must therefore not be a flag in one command and take a value in another.
    QStringList withValue;
    for (const OptionRow& o : GlobalOptions)
        if (o.value) withValue << QString::fromLatin1(o.name);
    for (const CommandRow& c : commands())
        for (const OptionRow& o : c.options)
            if (o.value) withValue << QString::fromLatin1(o.name);
    for (int i = 0; i < args.size(); ++i) {
        // With "--sim tx3 read address", --sim takes a value, so tx3 is stepped over and index 2,
        // "read", is returned. With "--sim=tx3 read" the value is in the same word and index 1 is
        // returned.
        const QString& a = args.at(i);
        // After "--" nothing is an option any more, so the next word is the command, if there is
        // one.
        if (a == QLatin1String("--")) return i + 1 < args.size() ? i + 1 : -1;
        // A lone "-" is a word and not an option. After --unit-list it never gets here, because it
        // has been skipped as that option's value.
        if (!a.startsWith('-') || a == QLatin1String("-")) return i;
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section('=', 0, 0);
        // Skips the value in addition to the loop's own step. When the option is the last word,
        // the index passes the end and the result is -1.
        if (!a.contains('=') && withValue.contains(name)) ++i;
    }
    return -1;
}

// Nothing for an empty text, a text that is no number or one too large for int. An option that was
// not given reads as empty, so it comes out as nothing too.
std::optional<int> integer(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Status 2 with no request: the caller has only the text to print. The line break is added here,
// so messages are passed without one.
Parsed refuse(const QString& text) {
    return {std::nullopt, 2, Program + QStringLiteral(": ") + text + '\n'};
}

// Status 0 with no request, for help and version; the text is passed on as it is, with its own
// line break.
Parsed shown(const QString& text) {
    return {std::nullopt, 0, text};
}

// A parameter of the known model, or of any model while none is known.
const Parameter* anyParameter(const QString& name, std::optional<DriverModel> model) {
    if (model) return findParameter(*model, name);
    // The first model in the order of models() that has the name wins, so while no model is known
    // a written value is held to that model's range.
    for (const ModelInfo& m : models())
        if (const Parameter* p = findParameter(m.model, name)) return p;
    return nullptr;
}
} // namespace

// --model goes before the simulated model. A simulated bootloader counts as unknown unless --model
// is given, although simModel is then filled with TX3: "--sim boot" alone gives nothing, "--sim
// boot --model tx1" gives TX1.
std::optional<DriverModel> Request::knownModel() const {
    if (model) return model;
    return simBoot ? std::nullopt : simModel;
}

// Expects the arguments without the program's name, which is put in front further down. Nothing is
// printed here: help, version and refusals all go back to the caller as text with a status.
Parsed parseRequest(const QStringList& args) {
    const int at = commandIndex(args);
    // Without a command the word is empty and matches no row, so "known" is false in that case
    // too; the two are told apart only when refusing.
    const QString word = at >= 0 ? args.at(at) : QString();
    const auto row = std::find_if(commands().begin(), commands().end(),
                                  [&](const CommandRow& c) { return word == QLatin1String(c.word); });
    const bool known = row != commands().end();

    QCommandLineParser parser;
    for (const OptionRow& o : GlobalOptions)
        parser.addOption(option(o));
    // Both are flags and take no value, so commandIndex() steps over them correctly although they
    // are not in the tables.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (known) {
        for (const OptionRow& o : row->options)
            parser.addOption(option(o));
        QString description = QString::fromLatin1(row->summary) + '.';
        // Only these two commands take parameter names, so only their help carries the long list
        // of them.
        if (row->command == Request::Command::Read || row->command == Request::Command::Write)
            description += parameterListing() + addonListing();
        description += QStringLiteral("\nGlobal options it takes (before or after the command): ") +
                       QString::fromLatin1(row->globals);
        parser.setApplicationDescription(description);
        // Positional arguments declared here shape the help only. The parser does not check their
        // number, so each command does that itself below.
        parser.addPositionalArgument(word, QString::fromLatin1(row->summary) + '.', word);
        if (row->positional)
            parser.addPositionalArgument(QString::fromLatin1(row->positional), QString::fromLatin1(row->positionalHelp),
                                         QString::fromLatin1(row->syntax));
    } else {
        // Reached without a command or with an unknown one: the general help is ready in case
        // --help was given, and only global options are registered.
        parser.setApplicationDescription(mainDescription());
        parser.addPositionalArgument("command", "The command to run.", "COMMAND [ARGS]");
    }
    // The parser takes the first element for the program's name and skips it; without Program
    // there, the first real argument would be lost. parse() reports an error by its return value,
    // where process() would print and exit.
    if (!parser.parse(QStringList{Program} + args)) return refuse(parser.errorText());
    // Answered before the command is looked at, so --version works without one.
    if (parser.isSet(version))
        return shown(Program + ' ' + QCoreApplication::applicationVersion() + '\n');
    // Help is shown before the arguments are judged: `write --help` needs no NAME=VALUE.
    if (parser.isSet(help)) return shown(parser.helpText());
    // Left until after help and version, which are valid without a command.
    if (at < 0) return refuse(QStringLiteral("no command given (see drelvo-cli --help)"));
    if (!known) return refuse(QStringLiteral("unknown command '%1' (see drelvo-cli --help)").arg(word));

    Request r;
    r.command = row->command;
    r.word = word;
    r.json = parser.isSet(QStringLiteral("json"));
    // value() gives the last one when an option is repeated, and an empty text when it is absent.
    // The full list of ports is taken further down.
    r.port = parser.value(QStringLiteral("port"));
    r.log = parser.value(QStringLiteral("log"));
    // Judged only when given, so that the Request's default, the windows' pace, stays otherwise.
    // An empty --pace value is refused like any other wrong word.
    if (parser.isSet(QStringLiteral("pace"))) {
        const QString pace = parser.value(QStringLiteral("pace"));
        if (pace != QLatin1String("windows") && pace != QLatin1String("fast"))
            return refuse(QStringLiteral("--pace takes windows or fast, not '%1'").arg(pace));
        r.pace = pace == QLatin1String("fast") ? Pace::Fast : Pace::Windows;
    }
    if (parser.isSet(QStringLiteral("port")) && parser.isSet(QStringLiteral("sim")))
        return refuse(QStringLiteral("--port and --sim exclude each other"));
    // All the ports in the order given. Only produce can use several; for the other commands a
    // second --port is refused, even if it repeats the first.
    r.ports = parser.values(QStringLiteral("port"));
    if (r.ports.size() > 1 && r.command != Request::Command::Produce)
        return refuse(word + QStringLiteral(" works on one tool: give --port once"));
    if (parser.isSet(QStringLiteral("model"))) {
        r.model = modelByWord(parser.value(QStringLiteral("model")));
        if (!r.model)
            return refuse(QStringLiteral("unknown model '%1' (tx3, tx2, tx1)").arg(parser.value(QStringLiteral("model"))));
    }
    // Must follow --model, since the simulated bootloader takes its model from there: "--sim boot
    // --model tx2" simulates a TX2 in update mode, "--sim boot" alone a TX3.
    if (parser.isSet(QStringLiteral("sim"))) {
        const QString sim = parser.value(QStringLiteral("sim"));
        r.simBoot = sim == QLatin1String("boot");
        r.simModel = r.simBoot ? r.model.value_or(DriverModel::TX3) : modelByWord(sim);
        if (!r.simModel) return refuse(QStringLiteral("unknown simulated model '%1' (tx3, tx2, tx1, boot)").arg(sim));
    }
    // The first positional argument is the command itself: "read address level" leaves address and
    // level.
    QStringList rest = parser.positionalArguments().mid(1);
    // Read only now, when model, simModel and simBoot are all filled in.
    const std::optional<DriverModel> model = r.knownModel();

    switch (r.command) {
    case Request::Command::Ports:
    case Request::Command::Detect:
        if (!rest.isEmpty()) return refuse(word + QStringLiteral(" takes no arguments"));
        break;
    case Request::Command::Settle: {
        if (!rest.isEmpty()) return refuse(QStringLiteral("settle takes no arguments"));
        if (parser.isSet(QStringLiteral("up-to"))) {
            const QString given = parser.value(QStringLiteral("up-to"));
            const std::optional<int> ms = integer(given);
            // 0 is accepted and means that no wait beyond none is tried. Without --up-to the
            // default of 200 ms stays.
            if (!ms || *ms < 0 || *ms > 5000) return refuse(QStringLiteral("--up-to takes 0 to 5000 ms, not '%1'").arg(given));
            r.settleUpToMs = *ms;
        }
        break;
    }
    case Request::Command::Read:
        r.addon = parser.isSet(QStringLiteral("addon"));
        // No names at all pass the loop and leave r.names empty, which stands for all parameters.
        for (const QString& n : rest)
            if (!anyParameter(n, model))
                return refuse(QStringLiteral("unknown name '%1' (see drelvo-cli read --help)").arg(n));
        r.names = rest;
        break;
    case Request::Command::Write: {
        // -1 marks that no channel was named. Given channels count from 1 and are stored from 0:
        // --channel 2 becomes 1.
        int channel = -1;
        if (parser.isSet(QStringLiteral("channel"))) {
            const QString given = parser.value(QStringLiteral("channel"));
            const std::optional<int> n = integer(given);
            // Without a known model the limit is 3, the highest channel number the help offers.
            const int most = model ? modelInfo(*model).channelCount() : 3;
            if (!n || *n < 1 || *n > most)
                return refuse(QStringLiteral("--channel takes 1 to %1, not '%2'").arg(most).arg(given));
            channel = *n - 1;
        }
        r.broadcast = parser.isSet(QStringLiteral("broadcast"));
        r.verify = !parser.isSet(QStringLiteral("no-verify"));
        // The fast pace is safe only because every write is read back.
        if (r.pace == Pace::Fast && r.broadcast)
            return refuse(QStringLiteral("--pace fast reads every write back, which a broadcast cannot"));
        // The broadcast case is refused separately above, with its own reason.
        if (r.pace == Pace::Fast && !r.verify)
            return refuse(QStringLiteral("--pace fast reads every write back: it does not go with --no-verify"));
        // Asks for --model itself, not for the known model: with "--sim tx3" alone a broadcast is
        // still refused.
        if (r.broadcast && !r.model)
            return refuse(QStringLiteral("--broadcast needs --model: many drivers cannot be detected at once"));
        for (const QString& a : rest) {
            const int eq = a.indexOf('=');
            // No "=" gives -1 and an empty name gives 0; both are refused. Only the first "="
            // separates, so later ones belong to the value, and an empty value is left for the
            // checks below to judge.
            if (eq <= 0) return refuse(QStringLiteral("'%1' is not NAME=VALUE").arg(a));
            r.assignments << Request::Assignment{a.left(eq), a.mid(eq + 1), channel};
        }
        // Saved values go to the end of the same list and so pass the same checks as typed ones.
        // The --channel given is not applied to them.
        if (parser.isSet(QStringLiteral("from"))) {
            QString error;
            const std::optional<QVector<Request::Assignment>> saved =
                savedReadValues(parser.value(QStringLiteral("from")), &error);
            if (!saved) return refuse(error);
            r.assignments += *saved;
        }
        // Checked after the file's values are added, so --from is enough without any NAME=VALUE.
        if (r.assignments.isEmpty()) return refuse(QStringLiteral("write needs NAME=VALUE (see drelvo-cli write --help)"));
        // Collects the add-on values in the order given, for the joint check after the loop.
        QVector<AddonValue> addon;
        for (const Request::Assignment& a : r.assignments) {
            // Add-on names are looked up before ordinary parameters, across all models. That way a
            // name that belongs to another model gets a refusal naming the model instead of
            // "unknown name".
            if (const std::optional<Item> item = anyAddonItem(a.name)) {
                if (model && !addonItem(*model, a.name))
                    return refuse(QStringLiteral("the %1 has no '%2'").arg(modelInfo(*model).name, a.name));
                const std::optional<qint64> v = addonValue(*item, a.value);
                if (!v) return refuse(QStringLiteral("%1 takes %2, not '%3'").arg(a.name, addonValueRange(*item), a.value));
                addon << AddonValue{*item, *v};
                // An add-on value is done here; the parameter lookup below would not be meant for
                // it.
                continue;
            }
            const Parameter* p = anyParameter(a.name, model);
            if (!p) return refuse(QStringLiteral("unknown name '%1' (see drelvo-cli write --help)").arg(a.name));
            // The number serves only for the check and is dropped: the request keeps the text, so
            // whoever carries it out has to convert it again.
            const std::optional<int> v = parameterValue(*p, a.value);
            if (!v || !p->accepts(*v))
                return refuse(QStringLiteral("%1 takes %2 to %3, not '%4'").arg(a.name).arg(p->min).arg(p->max).arg(a.value));
        }
        // Judges the add-on values as a group; an empty text means no objection. Without a known
        // model this check is left out here.
        if (model)
            if (const QString refusal = addonRefusal(*model, addon, r.broadcast); !refusal.isEmpty()) return refuse(refusal);
        break;
    }
    case Request::Command::Apply:
    case Request::Command::Save:
        if (rest.size() != 1) return refuse(word + QStringLiteral(" needs one PROFILE.ini"));
        // For apply the file to read, for save the file to write.
        r.path = rest.first();
        break;
    case Request::Command::Flash:
        if (rest.size() != 1) return refuse(QStringLiteral("flash needs one FILE.hex"));
        r.path = rest.first();
        r.bootloaderImage = parser.isSet(QStringLiteral("bootloader"));
        break;
    case Request::Command::Dim: {
        // No word, or more than one, gives nothing as well, so a single refusal covers a wrong
        // number of words, a wrong text and a wrong range.
        const std::optional<int> level = rest.size() == 1 ? integer(rest.first()) : std::nullopt;
        if (!level || *level < 0 || *level > 255) return refuse(QStringLiteral("dim takes one LEVEL from 0 to 255"));
        r.level = *level;
        break;
    }
    case Request::Command::Produce: {
        // The known model counts, so "--sim tx3" is enough without --model, but "--sim boot" is
        // not.
        if (!model) return refuse(QStringLiteral("produce needs --model (tx3, tx2, tx1): every driver is checked against it"));
        if (rest.size() != 1) return refuse(QStringLiteral("produce needs one PROFILE.ini"));
        r.path = rest.first();
        // A missing option reads as empty and fails the conversion, so the refusal covers both a
        // missing and an unreadable number.
        const std::optional<int> start = integer(parser.value(QStringLiteral("address-start")));
        if (!start) return refuse(QStringLiteral("produce needs --address-start N"));
        r.addressStart = *start;
        // Left unset when not given, so that a missing step can be told from any number typed.
        if (parser.isSet(QStringLiteral("address-step"))) {
            const QString given = parser.value(QStringLiteral("address-step"));
            r.addressStep = integer(given);
            if (!r.addressStep) return refuse(QStringLiteral("--address-step takes a number, not '%1'").arg(given));
        }
        if (parser.isSet(QStringLiteral("count"))) {
            const QString given = parser.value(QStringLiteral("count"));
            const std::optional<int> count = integer(given);
            // 0 is refused because in the Request it stands for "until stopped", which is asked
            // for by leaving --count out.
            if (!count || *count < 1) return refuse(QStringLiteral("--count takes 1 or more, not '%1'").arg(given));
            r.count = *count;
        } else if (r.simModel && !parser.isSet(QStringLiteral("unit-list"))) {
            // A unit list ends the run by itself, so it can take the place of --count.
            return refuse(QStringLiteral("produce on the simulated tool needs --count (or --unit-list): its line of drivers has no end"));
        }
        if (!parser.isSet(QStringLiteral("record")))
            return refuse(QStringLiteral("produce needs --record FILE.csv, FILE.sqlite or postgresql://..."));
        r.record = parser.value(QStringLiteral("record"));
        // Parsed only to refuse a bad target early; the request keeps the text, and the target is
        // parsed again where it is used.
        if (QString error; !RecordTarget::parse(r.record, &error)) return refuse(error);
        if (parser.isSet(QStringLiteral("join-run"))) {
            r.joinRun = parser.value(QStringLiteral("join-run"));
            if (!RunChoice::parse(r.joinRun))
                return refuse(QStringLiteral("--join-run takes a run number or latest, not '%1'").arg(r.joinRun));
        }
        r.firmware = parser.value(QStringLiteral("firmware"));
        r.verify = !parser.isSet(QStringLiteral("no-verify"));
        if (r.pace == Pace::Fast && !r.verify)
            return refuse(QStringLiteral("--pace fast reads every write back: it does not go with --no-verify"));
        if (parser.isSet(QStringLiteral("tools"))) {
            const QString given = parser.value(QStringLiteral("tools"));
            const std::optional<int> tools = integer(given);
            if (!tools || *tools < 1) return refuse(QStringLiteral("--tools takes 1 or more, not '%1'").arg(given));
            // Tested after the number, and also for --tools 1: any --tools needs --sim.
            if (!r.simModel) return refuse(QStringLiteral("--tools is for simulated tools (--sim); give --port once for each real tool"));
            r.tools = *tools;
        }
        // removeDuplicates() returns how many entries it took out, so one repeated port is enough
        // to refuse. Only identical texts count as the same port.
        if (r.ports.removeDuplicates() > 0) return refuse(QStringLiteral("a --port is given twice"));
        r.unitList = parser.value(QStringLiteral("unit-list"));
        // An empty text in the Request means "no list", so an empty value has to be caught here or
        // the option would be ignored.
        if (parser.isSet(QStringLiteral("unit-list")) && r.unitList.isEmpty())
            return refuse(QStringLiteral("--unit-list needs a FILE, or - for standard input"));
        r.operatorName = parser.value(QStringLiteral("operator"));
        // A name of spaces only is refused too; otherwise the name is kept just as typed.
        if (parser.isSet(QStringLiteral("operator")) && r.operatorName.trimmed().isEmpty())
            return refuse(QStringLiteral("--operator needs a NAME"));
        // Has to come after ports, tools, unitList and operatorName are set, since station() reads
        // all four. An operator or a unit list makes a station even with one tool.
        if (r.station() && !r.log.isEmpty()) return refuse(QStringLiteral("--log follows one tool; a station has several"));
        break;
    }
    case Request::Command::Record: {
        // Compares the whole list, so a missing word, an unknown one or an extra one after init or
        // export is refused alike.
        if (rest != QStringList{QStringLiteral("export")} && rest != QStringList{QStringLiteral("init")})
            return refuse(QStringLiteral("record takes init or export (see drelvo-cli record --help)"));
        r.recordInit = rest.first() == QLatin1String("init");
        if (!parser.isSet(QStringLiteral("record")))
            return refuse(QStringLiteral("record %1 needs --record").arg(rest.first()));
        r.record = parser.value(QStringLiteral("record"));
        // A CSV target passes here even with init; runRecordInit() is what refuses it.
        if (QString error; !RecordTarget::parse(r.record, &error)) return refuse(error);
        if (parser.isSet(QStringLiteral("run"))) {
            const QString given = parser.value(QStringLiteral("run"));
            const std::optional<RunChoice> run = RunChoice::parse(given);
            // Only a run number will do. The newest run is asked for by leaving --run out, which
            // keeps r.run empty.
            if (!run || run->kind != RunChoice::Kind::Id)
                return refuse(QStringLiteral("--run takes a run number, not '%1'").arg(given));
            r.run = run->id;
        }
        const QString format = parser.value(QStringLiteral("format"));
        if (!format.isEmpty() && format != QLatin1String("csv") && format != QLatin1String("json"))
            return refuse(QStringLiteral("--format takes csv or json, not '%1'").arg(format));
        // --format goes before --json: "--json --format csv" gives CSV, --json alone gives JSON,
        // and neither gives CSV.
        r.jsonFormat = format == QLatin1String("json") || (format.isEmpty() && r.json);
        break;
    }
    }
    return {r, 0, {}};
}
