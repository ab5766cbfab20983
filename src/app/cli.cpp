// kavelo-cli: the headless front end. People script against it, so its output and exit codes are a
// stable interface: 0 success, 1 nothing to produce, 2 bad usage or an unreadable project.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/compose/item_list.h"
#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/gs1/sgtin.h"
#include "core/model/symbology.h"
#include "core/project/project_io.h"
#include "core/state/print_record.h"
#include "core/state/workspace.h"
#include "core/text.h"

#ifdef KAVELO_HAVE_RENDER
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>

#include "render/export_commands.h"
#include "render/scan_isolated.h"
#include "render/verify.h"
#include "render/zpl_send.h"
#include "render/zpl_writer.h"
#endif

namespace {

using namespace kavelo;

constexpr const char* kUsage =
    "Usage:\n"
    "  kavelo-cli readout [PROJECT|-] [--items FILE|-] [--json]\n"
    "  kavelo-cli log     [PROJECT|-] [--items FILE|-] [--csv]\n"
    "  kavelo-cli payload [PROJECT|-] [--symbology NAME] [--serial TEXT] [--epc-hex]\n"
    "  kavelo-cli export  [PROJECT|-] [--items FILE|-] (--png | --svg | --pdf | --zpl) OUT [--zpl-images]\n"
    "  kavelo-cli print-zpl [PROJECT|-] [--items FILE|-] (--host HOST[:PORT] | --queue NAME) [--zpl-images]\n"
    "  kavelo-cli verify  FILE... [--project PROJECT|-] [--items FILE|-] [--record RECORD.csv] [--max-pages N]\n"
    "                     [--time-limit SECONDS]\n"
    "  kavelo-cli --help | --version\n"
    "\n"
    "PROJECT is a project file (.kavelo or .json); - reads it from standard input; without it the\n"
    "default workspace is used. --items makes a list file (- standard input) the source of the project's\n"
    "run for this call: CSV or TSV with a header naming its columns (serial or 21, sscc or 00, gtin or\n"
    "01, AI numbers), or one serial per line; a list with any broken row is refused, every problem\n"
    "named as FILE:LINE: reason, and nothing is written.\n"
    "  readout   the size readout of the workspace's mode (--json: one JSON object)\n"
    "  log       the serialization log, one numbered entry per line (number, tab, entry; a tab and the\n"
    "            EPC binary in hex after an SGTIN-96 tag URI); a run with an item that cannot be minted\n"
    "            is refused with the reason; --csv: one RFC 4180 row per item (item, each AI's value,\n"
    "            each symbol's payload with <GS> for the group separator, page and position in mm)\n"
    "  payload   the payload the workspace encodes; --symbology (qrCode, dataMatrix, gs1_128, code128,\n"
    "            code39, ean13, ean8, upcA) gives what that symbology carries, --serial another serial;\n"
    "            --epc-hex adds a tab and the SGTIN-96 tag URI's 96-bit EPC binary as 24 hex digits\n"
    "  export    what the studio's PNG, SVG or PDF command produces for the workspace, written to OUT;\n"
    "            --zpl writes ZPL II for a label printer at 203, 300 or 600 dpi, one label per label\n"
    "            (--zpl-images: every symbol as a graphic of our own raster, not the printer's encoder)\n"
    "  print-zpl sends that ZPL as raw data to a network label printer (--host, port 9100 by default) or\n"
    "            to a print queue of this computer (--queue, through lp -o raw)\n"
    "  verify    decodes every symbol in PNG, SVG and PDF files: one line per symbol (file, page,\n"
    "            position, symbology, decoded text, GS1 fields); --project also checks that the payloads\n"
    "            are the project's serialization log, each entry as often as it is listed, and that\n"
    "            each symbol's module is the readout's, to the dot (PDF, PNG with a resolution, SVG in mm);\n"
    "            --record RECORD.csv (what log --csv wrote) puts its payloads in place of the log's entries\n"
    "Exit status: 0 success, 1 nothing to produce (verify: a mismatch, an unreadable file or one without\n"
    "a symbol), 2 bad usage or an unreadable project.\n";

struct Args {
    std::string command;
    std::optional<std::string> project;
    bool json = false;
    std::optional<std::string> items;  // --items: a list file, or "-" for standard input
    bool csv = false;                  // log --csv
    std::optional<std::string> symbology;
    std::optional<std::string> serial;
    bool epcHex = false;
    std::string exportKind;  // "png", "svg", "pdf" or "zpl"
    bool zplImages = false;
    std::optional<std::string> host;   // print-zpl --host
    std::optional<std::string> queue;  // print-zpl --queue
    std::optional<std::string> out;
    std::vector<std::string> files;     // verify
    std::optional<int> maxPages;        // verify: without it, render/verify.h's default for the project
    std::optional<std::string> record;  // verify --record: what log --csv wrote, in place of the log
    double timeLimit = 60.0;            // verify: seconds to open a file or read one page
};

int usageError(const std::string& message) {
    std::cerr << "kavelo-cli: " << message << "\n"
              << "Try 'kavelo-cli --help'.\n";
    return 2;
}

// Loads the project named on the command line into the workspace; false (with the reason printed) when
// it cannot be read or is not a project.
Result<OpenedProject> readProject(const std::string& project) {
    if (project != "-") return ProjectIo::open(project);
    // Read one byte past the limit, never more: endless input is refused, not swallowed.
    std::string text(ProjectIo::kMaxFileBytes + 1, '\0');
    std::cin.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::cin.gcount()));
    if (text.size() > ProjectIo::kMaxFileBytes)
        return Failure{ErrorKind::file, "standard input is larger than a project file may be"};
    Result<OpenedProject> opened = ProjectIo::decode(text, "-");
    if (!opened) return Failure{ErrorKind::project, "standard input is not a project file: " + opened.error().message};
    return opened;
}

// Loads the project named on the command line (or keeps the default workspace) and makes the list
// given with --items the run's source. False, with the reason printed, when the project cannot be
// read, standard input is too long for a list, or the workspace prints no run to take a list.
bool loadProject(Workspace& ws, const Args& args) {
    if (!args.project && !args.items) return true;
    OpenedProject opened;
    if (args.project) {
        Result<OpenedProject> read = readProject(*args.project);
        if (!read) {
            std::cerr << "kavelo-cli: " << read.error().message << "\n";
            return false;
        }
        opened = std::move(*read);
    }
    if (args.items) {
        AppSettings& s = opened.settings;
        if (!isSerialized(s.mode) || isSheetOfCopies(s.mode)) {
            std::cerr << "kavelo-cli: --items is for a serialized run: the workspace's mode (" << label(s.mode)
                      << ") prints none\n";
            return false;
        }
        if (*args.items == "-") {
            std::string text(kMaxItemListBytes + 1, '\0');
            std::cin.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(std::cin.gcount()));
            if (text.size() > kMaxItemListBytes) {
                std::cerr << "kavelo-cli: standard input is larger than a list may be (64 MiB)\n";
                return false;
            }
            provideItemListText("-", std::move(text), "standard input");
        }
        s.serialSource = SerialSource::list;
        s.listPath = *args.items;
    }
    ws.openProject(opened);
    return true;
}

// A run from a list that is refused: every problem on a line of its own (the readout names only the
// first few). True when it printed them.
bool refusedList(const Workspace& ws) {
    if (!runUsesList(ws.settings())) return false;
    const std::vector<std::string> problems = runProblems(ws.settings());
    for (const std::string& p : problems) std::cerr << p << "\n";
    return !problems.empty();
}

// `log --csv`: the print record (core/state/print_record.h).
int runLogCsv(const Workspace& ws) {
    try {
        std::cout << printRecordCsv(ws);
        return 0;
    } catch (const Error& e) {
        std::cerr << "kavelo-cli: " << e.what() << "\n";
        return 1;
    }
}

int runReadout(const Workspace& ws, bool json) {
    const auto readout = ws.readout.get();
    const Readout& r = *readout;
    if (json) {
        // Encoder messages in the readout may quote data cut mid-character: such a byte is written
        // replaced rather than ending the run.
        std::cout << r.toJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        for (const auto& line : r.lines()) std::cout << line << "\n";
    }
    return 0;
}

int runLog(const Workspace& ws, bool csv) {
    if (refusedList(ws)) return 1;
    // A list's run was checked whole just above.
    if (isSerialized(ws.settings().mode) && !runUsesList(ws.settings()))
        if (auto problem = runProblem(ws.settings())) {
            std::cerr << "kavelo-cli: " << *problem << "\n";
            return 1;
        }
    if (csv) return runLogCsv(ws);
    // Byte for byte what "Copy all" copies: no line feed after the last entry.
    std::cout << fullLogText(*ws.serialLog.get());
    return 0;
}

int runPayload(const Workspace& ws, const Args& args) {
    DataSourceInput data = ws.settings().data;
    if (!args.symbology) {
        if (args.serial) data.serial = *args.serial;
        const Resolution r = data.resolve();
        if (!r.payload) {
            std::cerr << *r.error << "\n";
            return 1;
        }
        if (!args.epcHex) {
            std::cout << *r.payload << "\n";
            return 0;
        }
        if (data.kind != DataSourceKind::sgtin || data.sgtinFormat != SgtinFormat::sgtin96 || !data.serialize) {
            std::cerr << "kavelo-cli: the EPC binary is made from an SGTIN-96 tag URI; the payload is not one\n";
            return 1;
        }
        std::cout << *r.payload << "\t" << Sgtin::epcBinaryHex(*r.payload) << "\n";
        return 0;
    }
    const auto symbology = byName<Symbology>(kSymbologies, *args.symbology);
    if (!symbology) return usageError("unknown symbology '" + *args.symbology + "'");
    if (auto payload = data.payloadFor(*symbology, args.serial)) {
        std::cout << *payload << "\n";
        return 0;
    }
    // Say why: the data source's own message first, then what keeps this symbology from carrying it.
    DataSourceInput probe = data;
    if (args.serial) probe.serial = *args.serial;
    if (auto error = probe.resolve().error)
        std::cerr << *error << "\n";
    else if (auto carry = data.carryError(*symbology))
        std::cerr << *carry << "\n";
    else
        std::cerr << label(*symbology) << " cannot carry this data\n";
    return 1;
}

#ifdef KAVELO_HAVE_RENDER
void prepareGuiApplication() {
    // Text layout needs a GUI application object; no display is needed to render into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries our one-line reasons. Qt's warnings about drawing pass through as well:
    // one of them (an image it could not allocate, a painter that would not start) may be why an
    // export looks wrong. Its chatter about the environment is not for scripts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static const QStringList drawing{"QImage", "QPainter", "QPdf", "QFont", "QTextDocument", "QRasterPaintEngine"};
        const bool aboutDrawing =
            std::any_of(drawing.begin(), drawing.end(), [&](const QString& p) { return message.startsWith(p); }) ||
            QLatin1String(context.category ? context.category : "").startsWith(QLatin1String("qt.gui.imageio"));
        if (type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && aboutDrawing))
            std::cerr << "kavelo-cli: " << message.toStdString() << "\n";
    });
}

// Long work tells a person at a terminal how far it is, on one line of standard error that it rewrites,
// once it has taken half a second; a script reading standard error gets nothing of it.
class TerminalProgress {
public:
    explicit TerminalProgress(std::string what) : what_(std::move(what)), shown_(std::make_shared<bool>(false)) {}
    ~TerminalProgress() { endLine(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    Progress progress() const {
        if (!::isatty(STDERR_FILENO)) return {};
        const auto start = std::chrono::steady_clock::now();
        auto last = std::make_shared<std::chrono::steady_clock::time_point>(start);
        return Progress{[what = what_, shown = shown_, start, last](long long done, long long total) {
                            const auto now = std::chrono::steady_clock::now();
                            if (now - start < std::chrono::milliseconds(500)) return;
                            if (*shown && done < total && now - *last < std::chrono::milliseconds(200)) return;
                            *last = now;
                            *shown = true;
                            std::cerr << "\r" << what << ": page " << done << " of " << total << std::flush;
                        },
                        {}};
    }
    // Ends the progress line, so what is printed next starts on a line of its own.
    void endLine() {
        if (*shown_) std::cerr << "\n" << std::flush;
        *shown_ = false;
    }

private:
    std::string what_;
    std::shared_ptr<bool> shown_;
};

int runExport(const Workspace& ws, const Args& args, int argc, char** argv) {
    if (refusedList(ws)) return 1;
    prepareGuiApplication();
    QGuiApplication app(argc, argv);
    const LabelSpec* label = &ws.labelSpec.state();
    ExportPlan plan;
    if (args.exportKind == "png")
        plan = ExportActions::exportPng(ws.settings(), label);
    else if (args.exportKind == "svg")
        plan = ExportActions::exportSvg(ws.settings());
    else if (args.exportKind == "zpl")
        plan = ZplWriter::exportZpl(ws.settings(), label, ZplOptions{args.zplImages});
    else
        plan = ExportActions::exportPdf(ws.settings(), *ws.singleSize.get(), label, true);
    if (!plan.produced() || !plan.file) {
        std::cerr << (plan.reason.empty() ? "Nothing to export" : plan.reason) << "\n";
        return 1;
    }
    TerminalProgress progress("Writing " + *args.out);
    const auto failure = saveExport(*plan.file, *args.out, progress.progress());
    progress.endLine();
    if (failure) {
        std::cerr << *failure << "\n";
        return 1;
    }
    return 0;
}

// The workspace's ZPL sent to a network label printer or a print queue; one line says what was sent
// or why not.
int runPrintZpl(const Workspace& ws, const Args& args, int argc, char** argv) {
    if (refusedList(ws)) return 1;
    std::string error;
    std::optional<PrinterAddress> address;
    if (args.host) {
        address = PrinterAddress::parse(*args.host, &error);
        if (!address) return usageError(error);
    } else if (auto problem = queueNameProblem(*args.queue)) {
        return usageError(*problem);
    }
    prepareGuiApplication();
    QGuiApplication app(argc, argv);
    const ExportPlan plan = ZplWriter::exportZpl(ws.settings(), &ws.labelSpec.state(), ZplOptions{args.zplImages});
    if (!plan.produced() || !plan.file) {
        std::cerr << (plan.reason.empty() ? "Nothing to print" : plan.reason) << "\n";
        return 1;
    }
    const SendResult sent =
        address ? sendZpl(*address, plan.file->bytes) : sendZplToQueue(*args.queue, plan.file->bytes);
    const std::string where = address ? address->host + ":" + std::to_string(address->port) : *args.queue;
    if (!sent.ok) {
        std::cerr << "kavelo-cli: could not send to " << where << ": " << sent.error << "\n";
        return 1;
    }
    std::cout << "Sent " << sent.labelsSent << (sent.labelsSent == 1 ? " label" : " labels") << " (" << sent.bytesSent
              << " bytes) to " << where << "\n";
    return 0;
}

// How many symbols each page of the run's PDF prints: the items the page flow puts on it, each with
// its 2D and linear symbol, or at least one symbol on a designed label. Empty without a run, or when
// the label sheets cannot be laid out (the log check names what is wrong then).
std::vector<int> symbolsPerPage(const Workspace& ws) {
    const AppSettings& s = ws.settings();
    const auto run = ws.batch.get();
    if (!isSerialized(s.mode) || !*run) return {};
    const Batch& batch = **run;
    const PageFlow flow = printedFlow(s, ws.labelSpec.state(), batch);
    if (s.labelOn && labelSheetProblem(flow)) return {};
    const int perItem = s.labelOn ? 1 : static_cast<int>(batch.twoDConfig.has_value() + batch.oneDConfig.has_value());
    std::vector<int> out(static_cast<std::size_t>(std::max(flow.pageCount, 0)), 0);
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        const int page = flow.position(i).page;
        if (page >= 0 && static_cast<std::size_t>(page) < out.size()) out[static_cast<std::size_t>(page)] += perItem;
    }
    return out;
}

// A record given to verify, with what the project says of each of its symbol columns.
struct RecordCheck {
    RunRecord record;
    std::vector<bool> gs1;      // the column's symbols carry GS1 data
    std::vector<bool> printed;  // the column's symbol prints (a designed label may hide one)
};

// Reads the record log --csv wrote and matches its symbol columns to the symbols the project prints;
// the reason when the file cannot be read or is no record.
std::optional<std::string> readRecordFor(const Workspace& ws, const std::string& path, RecordCheck& out) {
    Result<std::string> text = readFileLimited(path, kMaxRecordBytes);
    if (!text) return text.error().message;
    Result<RunRecord> record = parseRunRecord(*text, path);
    if (!record) return record.error().message;
    out.record = std::move(*record);
    const AppSettings& s = ws.settings();
    std::vector<EncodeConfig> configs;
    if (isSerialized(s.mode)) {
        if (const auto run = ws.batch.get(); *run)
            for (const auto& config : {(*run)->twoDConfig, (*run)->oneDConfig})
                if (config) configs.push_back(*config);
    } else {
        configs = ws.printedConfigs();
    }
    for (const std::string& symbol : out.record.symbols) {
        const auto config = std::find_if(configs.begin(), configs.end(),
                                         [&](const EncodeConfig& c) { return name(c.symbology) == symbol; });
        if (config == configs.end())
            return path + ": the record's column " + symbol + " is not a symbol the project prints";
        out.gs1.push_back(config->gs1ElementString);
        const bool twoD = is2D(config->symbology);
        const LabelSpec& label = ws.labelSpec.state();
        out.printed.push_back(!s.labelOn || (twoD ? label.twoDOn : label.oneDOn));
    }
    return std::nullopt;
}

// Whatever made the files: they are rasterised and decoded the way a scanner reads print.
int runVerify(const Workspace& ws, const Args& args, int argc, char** argv) {
    std::optional<std::vector<std::string>> entries;
    std::vector<EncodeConfig> configs;
    std::vector<int> perPage;  // the symbols each page of the run's PDF must hold
    RecordCheck record;        // --record: the payloads in place of the log's entries
    ScanLimits limits;
    if (args.project) {
        if (refusedList(ws)) return 1;
        if (isSerialized(ws.settings().mode) && !runUsesList(ws.settings()))
            if (auto problem = runProblem(ws.settings())) {
                std::cerr << "kavelo-cli: the project's run cannot be minted: " << *problem << "\n";
                return 1;
            }
        entries = *ws.serialLog.get();
        // A designed label scales its symbols to their placement: only the symbols the workspace
        // prints itself have the readout's module. PDF pages are read at the project's resolution, so
        // that a module is measured in the dots it was drawn in.
        if (!ws.settings().labelOn) configs = ws.printedConfigs();
        limits.pdfDpi = ws.settings().safeDpi();
        perPage = symbolsPerPage(ws);
        if (args.record)
            if (auto problem = readRecordFor(ws, *args.record, record)) {
                std::cerr << "kavelo-cli: " << *problem << "\n";
                return 2;
            }
        // A page's symbol count lets it be read quickly first (render/verify.h).
        limits.symbolsPerPage = perPage;
    }
    // A run's own pages and a margin: a 100,000-label run needs no flag.
    limits.maxPages = args.maxPages.value_or(defaultMaxPages(static_cast<int>(perPage.size())));
    prepareGuiApplication();
    QGuiApplication app(argc, argv);
    bool good = true;
    std::vector<FoundSymbol> all;
    for (const std::string& file : args.files) {
        FileScan scan = scanFileIsolated(file, limits, args.timeLimit);
        for (const FoundSymbol& s : scan.symbols) std::cout << file << "\t" << symbolLine(s) << "\n";
        if (scan.problem) {
            std::cerr << file << ": " << *scan.problem << "\n";
            good = false;
        }
        // Without a project nothing says how many symbols a page holds: what looks like a symbol and
        // was not read is worth a warning, not a failure (it may be a picture).
        if (!args.project && scan.unreadRegions > 0)
            std::cerr << file << ": warning: " << scan.unreadRegions
                      << (scan.unreadRegions == 1
                              ? " inked region looks like a symbol but held none that could be read\n"
                              : " inked regions look like symbols but held none that could be read\n");
        for (const std::string& shortfall : pageShortfalls(scan.symbols, file, scan.pagesRead, perPage)) {
            std::cerr << "mismatch: " << shortfall << "\n";
            good = false;
        }
        for (FoundSymbol& s : scan.symbols) all.push_back(std::move(s));
    }
    if (args.record)
        for (const std::string& mismatch : recordMismatches(all, record.record, record.gs1, record.printed)) {
            std::cerr << "mismatch: " << mismatch << "\n";
            good = false;
        }
    else if (entries)
        for (const std::string& mismatch :
             logMismatches(all, *entries, serialLogKind(ws.settings(), *entries) == "element string")) {
            std::cerr << "mismatch: " << mismatch << "\n";
            good = false;
        }
    for (const std::string& mismatch : moduleMismatches(all, configs)) {
        std::cerr << "module: " << mismatch << "\n";
        good = false;
    }
    return good ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return usageError("missing command");
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::cout << kUsage;
#ifndef KAVELO_HAVE_RENDER
        std::cout << "This build has no renderer: export is not available.\n";
#endif
        return 0;
    }
    if (words[0] == "--version") {
        std::cout << "kavelo-cli " << KAVELO_VERSION << "\n";
        return 0;
    }

    Args args;
    args.command = words[0];
    if (args.command != "readout" && args.command != "log" && args.command != "payload" && args.command != "export" &&
        args.command != "verify" && args.command != "print-zpl")
        return usageError("unknown command '" + args.command + "'");
#ifndef KAVELO_HAVE_RENDER
    // Said before the arguments are looked at: no spelling of them would make it work in this build.
    if (args.command == "export" || args.command == "verify" || args.command == "print-zpl") {
        std::cerr << "kavelo-cli: " << args.command
                  << " is not available in this build (it was built without the renderer)\n";
        return 2;
    }
#endif
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--json" && args.command == "readout") {
            args.json = true;
        } else if (w == "--csv" && args.command == "log") {
            args.csv = true;
        } else if (w == "--items" && args.command != "payload") {
            if (i + 1 >= words.size()) return usageError("--items needs a list file (or - for standard input)");
            if (args.items) return usageError("more than one --items given");
            args.items = words[++i];
        } else if (w == "--epc-hex" && args.command == "payload") {
            args.epcHex = true;
        } else if ((w == "--symbology" || w == "--serial") && args.command == "payload") {
            if (i + 1 >= words.size()) return usageError(w + " needs a value");
            (w == "--symbology" ? args.symbology : args.serial) = words[++i];
        } else if (w == "--zpl-images" && (args.command == "export" || args.command == "print-zpl")) {
            args.zplImages = true;
        } else if (w == "--host" && args.command == "print-zpl") {
            if (i + 1 >= words.size()) return usageError("--host needs a printer address, HOST[:PORT]");
            if (args.host) return usageError("more than one --host given");
            args.host = words[++i];
        } else if (w == "--queue" && args.command == "print-zpl") {
            if (i + 1 >= words.size()) return usageError("--queue needs the name of a print queue");
            if (args.queue) return usageError("more than one --queue given");
            args.queue = words[++i];
        } else if ((w == "--png" || w == "--svg" || w == "--pdf" || w == "--zpl") && args.command == "export") {
            if (!args.exportKind.empty()) return usageError("choose one of --png, --svg, --pdf and --zpl");
            if (i + 1 >= words.size()) return usageError(w + " needs an output path");
            args.exportKind = w.substr(2);
            args.out = words[++i];
        } else if (args.command == "verify" && w == "--project") {
            if (i + 1 >= words.size()) return usageError("--project needs a project file");
            if (args.project) return usageError("more than one project given");
            args.project = words[++i];
        } else if (args.command == "verify" && w == "--record") {
            if (i + 1 >= words.size()) return usageError("--record needs the record file log --csv wrote");
            if (args.record) return usageError("more than one --record given");
            args.record = words[++i];
        } else if (args.command == "verify" && w == "--max-pages") {
            if (i + 1 >= words.size()) return usageError("--max-pages needs a number of pages");
            const std::string& n = words[++i];
            int pages = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), pages);
            if (ec != std::errc() || end != n.data() + n.size() || pages < 1)
                return usageError("--max-pages needs a whole number of pages from 1, not '" + n + "'");
            args.maxPages = pages;
        } else if (args.command == "verify" && w == "--time-limit") {
            if (i + 1 >= words.size()) return usageError("--time-limit needs a number of seconds");
            const std::string& n = words[++i];
            double seconds = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), seconds);
            if (ec != std::errc() || end != n.data() + n.size() || !(seconds > 0) || seconds > 86400)
                return usageError("--time-limit needs a number of seconds above 0 and up to 86400, not '" + n + "'");
            args.timeLimit = seconds;
        } else if (args.command == "verify" && w.rfind("-", 0) != 0) {
            args.files.push_back(w);
        } else if (args.command != "verify" && (w == "-" || w.rfind("-", 0) != 0)) {
            if (args.project) return usageError("more than one project given");
            args.project = w;
        } else {
            return usageError("unknown option '" + w + "' for " + args.command);
        }
    }

    if (args.epcHex && args.symbology)
        return usageError("--epc-hex is for the workspace's own SGTIN-96 payload, not with --symbology");
    if (args.command == "export" && args.exportKind.empty())
        return usageError("export needs --png, --svg, --pdf or --zpl with an output path");
    if (args.zplImages && args.command == "export" && args.exportKind != "zpl")
        return usageError("--zpl-images is for --zpl");
    if (args.command == "print-zpl" && args.host.has_value() == args.queue.has_value())
        return usageError("print-zpl needs one of --host HOST[:PORT] and --queue NAME");
    if (args.command == "verify" && args.files.empty()) return usageError("verify needs at least one file");
    if (args.items && *args.items == "-" && args.project && *args.project == "-")
        return usageError("the project and the list cannot both be read from standard input (-)");
    if (args.items && args.command == "verify" && !args.project)
        return usageError("--items needs --project: the list is the source of the project's run");
    if (args.record && !args.project)
        return usageError("--record needs --project: the project says which symbols the record's columns are");

    try {
        Workspace ws;
        if (!loadProject(ws, args)) return 2;
        if (args.command == "readout") return runReadout(ws, args.json);
        if (args.command == "log") return runLog(ws, args.csv);
#ifdef KAVELO_HAVE_RENDER
        if (args.command == "export") return runExport(ws, args, argc, argv);
        if (args.command == "verify") return runVerify(ws, args, argc, argv);
        if (args.command == "print-zpl") return runPrintZpl(ws, args, argc, argv);
#endif
        return runPayload(ws, args);
    } catch (const Error& e) {
        std::cerr << "kavelo-cli: " << e.what() << "\n";
        return 1;
    }
}
