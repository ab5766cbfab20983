#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/project/project_io.h"
#include "core/project/project_meta.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Every field of the workspace as text, so that one table both proves the sample differs from the
// defaults in each field and compares what comes back.
struct Field {
    const char* name;
    std::function<std::string(const AppSettings&)> show;
};

std::string num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        {"mode", [](const AppSettings& s) { return std::string(name(s.mode)); }},
        {"oneDSymbology", [](const AppSettings& s) { return std::string(name(s.oneDSymbology)); }},
        {"twoDSymbology", [](const AppSettings& s) { return std::string(name(s.twoDSymbology)); }},
        {"data.kind", [](const AppSettings& s) { return std::string(name(s.data.kind)); }},
        {"data.rawText", [](const AppSettings& s) { return s.data.rawText; }},
        {"data.gtin", [](const AppSettings& s) { return s.data.gtin; }},
        {"data.serial", [](const AppSettings& s) { return s.data.serial; }},
        {"data.sgtinFormat", [](const AppSettings& s) { return std::string(name(s.data.sgtinFormat)); }},
        {"data.companyPrefixLength", [](const AppSettings& s) { return std::to_string(s.data.companyPrefixLength); }},
        {"data.digitalLinkDomain", [](const AppSettings& s) { return s.data.digitalLinkDomain; }},
        {"data.gtinLength", [](const AppSettings& s) { return std::to_string(s.data.gtinLength); }},
        {"data.serialize", [](const AppSettings& s) { return std::to_string(s.data.serialize); }},
        {"ecLevel", [](const AppSettings& s) { return std::string(name(s.ecLevel)); }},
        {"dpi", [](const AppSettings& s) { return num(s.dpi); }},
        {"xDimensionMm", [](const AppSettings& s) { return num(s.xDimensionMm); }},
        {"barHeightMm", [](const AppSettings& s) { return num(s.barHeightMm); }},
        {"logoSideMm", [](const AppSettings& s) { return num(s.logoSideMm); }},
        {"logoEcBudget", [](const AppSettings& s) { return num(s.logoEcBudget); }},
        {"logoImagePath", [](const AppSettings& s) { return s.logoImagePath.value_or("<none>"); }},
        {"logoEcShare", [](const AppSettings& s) { return num(s.logoEcShare); }},
        {"logoManual", [](const AppSettings& s) { return std::to_string(s.logoManual); }},
        {"rulersOnScreen", [](const AppSettings& s) { return std::to_string(s.rulersOnScreen); }},
        {"rulersInExports", [](const AppSettings& s) { return std::to_string(s.rulersInExports); }},
        {"labelOn", [](const AppSettings& s) { return std::to_string(s.labelOn); }},
        {"arrangement", [](const AppSettings& s) { return std::string(name(s.arrangement)); }},
        {"labelGapMm", [](const AppSettings& s) { return num(s.labelGapMm); }},
        {"labelPaddingMm", [](const AppSettings& s) { return num(s.labelPaddingMm); }},
        {"batchCount", [](const AppSettings& s) { return std::to_string(s.batchCount); }},
        {"batchCopies", [](const AppSettings& s) { return std::to_string(s.batchCopies); }},
        {"batchColumns", [](const AppSettings& s) { return std::to_string(s.batchColumns); }},
        {"pageFormat", [](const AppSettings& s) { return std::string(name(s.pageFormat)); }},
        {"pageOrientation", [](const AppSettings& s) { return std::string(name(s.pageOrientation)); }},
        {"application", [](const AppSettings& s) { return std::string(name(s.application)); }},
    };
    return all;
}

void expectSameSettings(const AppSettings& actual, const AppSettings& expected) {
    for (const Field& f : fields()) EXPECT_EQ(f.show(actual), f.show(expected)) << f.name;
}

void expectSameLabel(const LabelSpec& actual, const LabelSpec& expected) {
    // The layout's own JSON form is covered field by field in its own tests; here it serves as a
    // complete comparison of two specs.
    EXPECT_EQ(actual.toJson().dump(), expected.toJson().dump());
}

AppSettings sampleSettings() {
    AppSettings s;
    s.mode = AppMode::oneDSerial;
    s.oneDSymbology = Symbology::ean13;
    s.twoDSymbology = Symbology::dataMatrix;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "R\u00e9sum\u00e9 \"quoted\"\n\u20ac";
    s.data.gtin = "4006381333931";
    s.data.serial = "007";
    s.data.sgtinFormat = SgtinFormat::sgtin198;
    s.data.companyPrefixLength = 9;
    s.data.digitalLinkDomain = "https://resolver.example.org";
    s.data.gtinLength = 8;
    s.data.serialize = false;
    s.ecLevel = QrEcLevel::quartile;
    s.dpi = 203.5;
    s.xDimensionMm = 0.1 + 0.2;  // not exactly representable: the text form must still read back exactly
    s.barHeightMm = 1e-3;
    s.logoSideMm = 8.25;
    s.logoEcBudget = 0.95;  // stored raw, never clamped
    s.logoImagePath = "C:\\logos\\acme.png";
    s.logoEcShare = 0.3;
    s.logoManual = true;
    s.rulersOnScreen = false;
    s.rulersInExports = false;
    s.labelOn = true;
    s.arrangement = LabelArrangement::sideBySide;
    s.labelGapMm = 150;  // raw, beyond the safe range
    s.labelPaddingMm = 0.75;
    s.batchCount = 1000;
    s.batchCopies = -3;
    s.batchColumns = 5;
    s.pageFormat = PageFormat::flexo36in;
    s.pageOrientation = PageOrientation::landscape;
    s.application = Gs1Application::healthcare;
    return s;
}

LabelSpec sampleLabel() {
    LabelSpec l;
    l.wMm = 72.5;
    l.hMm = 33;
    l.title = "Pallet";
    l.twoDOn = false;
    l.oneDOn = false;
    l.titleOn = false;
    l.hriOn = false;
    l.frameShown = false;
    l.framePrinted = true;
    l.snap = false;
    l.bgImagePath = "bg.jpg";
    l.hriFontMm = 12.5;
    l.el.set("oneD", {1.5, 2.5, 40, 10});
    l.el.set("legacy", {0, 0, 1, 1});
    return l;
}

std::string decodeReason(const std::string& text) {
    const auto decoded = ProjectIo::decode(text, "x.kavelo");
    EXPECT_FALSE(decoded.has_value());
    if (decoded) return {};
    EXPECT_EQ(decoded.error().kind, ErrorKind::project);
    return decoded.error().message;
}

AppSettings decodeSettings(const std::string& text) {
    auto opened = ProjectIo::decode(text, "x.kavelo");
    EXPECT_TRUE(opened.has_value()) << text;
    return opened ? opened->settings : AppSettings{};
}

std::vector<std::string> dirEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProjectIo, RoundTripGivesBackEveryNonDefaultField) {
    const AppSettings defaults;
    const AppSettings settings = sampleSettings();
    for (const Field& f : fields()) EXPECT_NE(f.show(settings), f.show(defaults)) << "sample leaves " << f.name;

    const LabelSpec label = sampleLabel();
    auto opened = ProjectIo::decode(ProjectIo::encode(settings, &label), "p.kavelo");
    ASSERT_TRUE(opened.has_value());
    expectSameSettings(opened->settings, settings);
    ASSERT_TRUE(opened->label.has_value());
    expectSameLabel(*opened->label, label);
    EXPECT_EQ(opened->path, "p.kavelo");
}

TEST(ProjectIo, EncodesTheDocumentedLayout) {
    const std::string text = ProjectIo::encode(AppSettings{}, nullptr);
    EXPECT_EQ(text.rfind("{\n  \"format\": \"Kavelo Project\",\n  \"version\": 1,\n  \"workspace\": {\n    \"mode\": "
                         "\"twoD\",",
                         0),
              0u)
        << text;
    for (const char* piece : {"\"dpi\": 300.0", "\"barHeightMm\": 15.0", "\"sideMm\": 0.0", "\"count\": 24",
                              "\"columns\": 0", "\"imagePath\": null", "\"pageFormat\": \"letter\""}) {
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }

    const Json map = ProjectIo::toMap(AppSettings{}, nullptr);
    std::vector<std::string> keys;
    for (const auto& item : map.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "workspace", "data", "print", "logo", "rulers",
                                              "label", "serialization"}));
    EXPECT_EQ(map["label"].dump(), R"({"arrangement":"stacked","gapMm":3.0,"paddingMm":2.0})");

    LabelSpec spec;
    const Json withLabel = ProjectIo::toMap(AppSettings{}, &spec);
    keys.clear();
    for (const auto& item : withLabel["label"].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"arrangement", "gapMm", "paddingMm", "wMm", "hMm", "title", "on",
                                              "frameShown", "framePrinted", "snap", "hriFontMm", "el"}));
}

TEST(ProjectIo, OpensHandMadeFixtures) {
    auto full = ProjectIo::open(test::fixture("project_full.kavelo"));
    ASSERT_TRUE(full.has_value()) << full.error().message;
    const AppSettings& f = full->settings;
    EXPECT_EQ(f.mode, AppMode::comboSerial);
    EXPECT_TRUE(f.labelOn);
    EXPECT_EQ(f.oneDSymbology, Symbology::code128);
    EXPECT_EQ(f.data.rawText, "Lot 42 \u00e9");
    EXPECT_FALSE(f.data.serialize);
    EXPECT_EQ(f.dpi, 600.0);
    EXPECT_EQ(f.logoImagePath, "/home/ada/logo.png");
    EXPECT_EQ(f.logoEcShare, 0.2);
    EXPECT_EQ(f.pageFormat, PageFormat::flexo24cm);
    EXPECT_EQ(f.pageOrientation, PageOrientation::landscape);
    EXPECT_EQ(f.application, Gs1Application::retailPos);
    ASSERT_TRUE(full->label.has_value());
    EXPECT_EQ(full->label->title, "Box 7");
    EXPECT_FALSE(full->label->oneDOn);
    EXPECT_EQ(full->label->el.size(), 2u);
    // Re-encoding the hand-made file reproduces it byte for byte.
    EXPECT_EQ(ProjectIo::encode(f, &*full->label) + "\n", test::readFile(test::fixture("project_full.kavelo")));

    auto older = ProjectIo::open(test::fixture("project_older.kavelo"));
    ASSERT_TRUE(older.has_value()) << older.error().message;
    const AppSettings& o = older->settings;
    EXPECT_EQ(o.mode, AppMode::comboSerial);
    EXPECT_TRUE(o.labelOn);
    EXPECT_EQ(o.logoSideMm, 12.0);  // manualMm wins over sideMm
    EXPECT_TRUE(o.logoManual);
    EXPECT_EQ(o.logoEcBudget, 0.3);
    EXPECT_EQ(o.logoEcShare, 0.3);                   // taken from ecBudget when ecShare is missing
    EXPECT_EQ(o.dpi, 600.0);                         // numeric string
    EXPECT_EQ(o.batchCount, 12);                     // 12.9 truncated
    EXPECT_TRUE(o.data.serialize);                   // absent reads as true
    EXPECT_EQ(o.application, Gs1Application::none);  // older files have no application
    EXPECT_FALSE(older->label.has_value()) << "a label section without wMm or el changes no layout";

    auto bare = ProjectIo::open(test::fixture("project_format_only.kavelo"));
    ASSERT_TRUE(bare.has_value()) << bare.error().message;
    expectSameSettings(bare->settings, AppSettings{});
    EXPECT_FALSE(bare->label.has_value());
    EXPECT_EQ((ProjectMeta{bare->path, false}.name()), "project_format_only.kavelo");
}

TEST(ProjectIo, ReadsValuesByTheFallbackRules) {
    struct Case {
        const char* json;
        const char* field;
        std::string expected;
    };
    const std::string intMax = std::to_string(INT_MAX), intMin = std::to_string(INT_MIN);
    const Case cases[] = {
        {R"({"print":{"dpi":"600"}})", "dpi", "600"},
        {R"({"print":{"dpi":" 72.5 "}})", "dpi", "72.5"},
        {R"({"print":{"dpi":true}})", "dpi", "300"},
        {R"({"print":{"dpi":"NaN"}})", "dpi", "300"},
        {R"({"print":{"dpi":"Infinity"}})", "dpi", "300"},
        {R"({"print":{"dpi":"1e999"}})", "dpi", "300"},
        {R"({"print":{"dpi":"600dpi"}})", "dpi", "300"},
        {R"({"print":{"dpi":"0x20"}})", "dpi", "300"},
        {R"({"print":{"dpi":""}})", "dpi", "300"},
        {R"({"print":{"dpi":"-"}})", "dpi", "300"},
        {R"({"print":{"dpi":1e308}})", "dpi", "1e+308"},
        {R"({"print":{"xDimensionMm":"2.5e-1"}})", "xDimensionMm", "0.25"},
        {R"({"serialization":{"count":12.9}})", "batchCount", "12"},
        {R"({"serialization":{"count":-12.9}})", "batchCount", "-12"},
        {R"({"serialization":{"count":"36"}})", "batchCount", "36"},
        {R"({"serialization":{"count":"36.5"}})", "batchCount", "24"},
        {R"({"serialization":{"count":1e300}})", "batchCount", intMax},
        {R"({"serialization":{"count":-1e300}})", "batchCount", intMin},
        {R"({"serialization":{"count":18446744073709551615}})", "batchCount", intMax},
        {R"({"serialization":{"count":-9223372036854775808}})", "batchCount", intMin},
        {R"({"serialization":{"count":"99999999999999999999999"}})", "batchCount", intMax},
        {R"({"serialization":{"count":"-0000000000000000000007"}})", "batchCount", "-7"},
        {R"({"serialization":{"copies":[3]}})", "batchCopies", "12"},
        {R"({"serialization":{"pageFormat":"A4"}})", "pageFormat", "letter"},
        {R"({"serialization":{"pageOrientation":"landscape"}})", "pageOrientation", "landscape"},
        {R"({"print":{"application":"retailPos"}})", "application", "retailPos"},
        {R"({"print":{"application":"Healthcare"}})", "application", "none"},
        {R"({"print":{"dpi":600}})", "application", "none"},
        {R"({"data":{"kind":"gs1"}})", "data.kind", "sgtin"},
        {R"({"data":{"gtin":8061414}})", "data.gtin", "80614141123458"},
        {R"({"data":{"serialize":null}})", "data.serialize", "1"},
        {R"({"data":{"gtinLength":"8"}})", "data.gtinLength", "8"},
        {R"({"workspace":{"mode":"label"}})", "mode", "combo"},
        {R"({"workspace":{"mode":"label"}})", "labelOn", "1"},
        {R"({"workspace":{"mode":"oneD","labelOn":"true"}})", "labelOn", "0"},
        {R"({"workspace":{"mode":7}})", "mode", "twoD"},
        {R"({"workspace":{"errorCorrection":"H"}})", "ecLevel", "medium"},
        {R"({"rulers":{"onScreen":"no","inExports":false}})", "rulersOnScreen", "1"},
        {R"({"rulers":{"onScreen":"no","inExports":false}})", "rulersInExports", "0"},
        {R"({"logo":{"manual":1}})", "logoManual", "0"},
        {R"({"logo":{"manualMm":"12","sideMm":5}})", "logoSideMm", "12"},
        {R"({"logo":{"manualMm":0,"sideMm":5,"manual":true}})", "logoSideMm", "5"},
        {R"({"logo":{"manualMm":0,"sideMm":5,"manual":true}})", "logoManual", "1"},
        {R"({"logo":{"ecShare":0.9}})", "logoEcShare", "0.5"},
        {R"({"logo":{"ecShare":0.01}})", "logoEcShare", "0.050000000000000003"},
        {R"({"logo":{"ecShare":"x","ecBudget":0.3}})", "logoEcShare", "0.29999999999999999"},
        {R"({"logo":{"ecBudget":0.99}})", "logoEcBudget", "0.98999999999999999"},
        {R"({"logo":{"ecBudget":0.99}})", "logoEcShare", "0.5"},
        {R"({"logo":{"imagePath":5}})", "logoImagePath", "<none>"},
        {R"({"label":{"arrangement":"sideBySide","gapMm":"7"}})", "labelGapMm", "7"},
        {R"({"workspace":null,"print":null})", "dpi", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const AppSettings s = decodeSettings(c.json);
        const auto field = std::find_if(fields().begin(), fields().end(),
                                        [&](const Field& f) { return std::string(f.name) == c.field; });
        ASSERT_NE(field, fields().end()) << c.field;
        EXPECT_EQ(field->show(s), c.expected);
    }
}

// The workspace sections and the label layout read a value by the same rule: a number written as
// text is read, and a value of the wrong type takes the field's default without refusing the file.
TEST(ProjectIo, WorkspaceAndLayoutReadValuesByTheSameRules) {
    const auto workspace = [](const char* name) {
        const auto field =
            std::find_if(fields().begin(), fields().end(), [&](const Field& f) { return std::string(f.name) == name; });
        return [show = field->show](const OpenedProject& p) { return show(p.settings); };
    };
    const auto layout = [](std::function<std::string(const LabelSpec&)> show) {
        return [show](const OpenedProject& p) { return p.label ? show(*p.label) : std::string("<no layout>"); };
    };
    const auto wMm = layout([](const LabelSpec& l) { return num(l.wMm); });
    const auto snap = layout([](const LabelSpec& l) { return std::to_string(l.snap); });
    struct Case {
        const char* json;
        std::function<std::string(const OpenedProject&)> show;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"print":{"dpi":"600"}})", workspace("dpi"), "600"},
        {R"({"label":{"wMm":"70"}})", wMm, "70"},
        {R"({"print":{"dpi":true}})", workspace("dpi"), "300"},
        {R"({"label":{"wMm":true}})", wMm, "90"},
        {R"({"rulers":{"inExports":"false"}})", workspace("rulersInExports"), "1"},
        {R"({"label":{"wMm":40,"snap":"false"}})", snap, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto opened = ProjectIo::decode(c.json, "p.kavelo");
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        EXPECT_EQ(c.show(*opened), c.expected);
    }
}

TEST(ProjectIo, LabelSectionDecidesWhetherTheLayoutChanges) {
    EXPECT_FALSE(ProjectIo::decode(R"({"label":null})", "p")->label.has_value());
    EXPECT_FALSE(ProjectIo::decode(R"({"label":{"gapMm":4}})", "p")->label.has_value());
    auto withEl = ProjectIo::decode(R"({"label":{"el":{}}})", "p");
    ASSERT_TRUE(withEl->label.has_value());
    EXPECT_EQ(withEl->label->wMm, 90.0);
    auto withW = ProjectIo::decode(R"({"label":{"wMm":null,"hriFontMm":99}})", "p");
    ASSERT_TRUE(withW->label.has_value());
    EXPECT_EQ(withW->label->hriFontMm, 30.0);
}

TEST(ProjectIo, RefusesFilesThatAreNotProjects) {
    const std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(100000, '}');
    std::string wide = "{";
    for (int i = 0; i <= 1000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    wide += "}";
    std::string many = "{\"x\":[0";
    for (std::size_t i = 0; i < ProjectIo::kMaxValues; ++i) many += ",0";
    many += "]}";

    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"serialize is text", test::readFile(test::fixture("bad_serialize.kavelo"))},
        {"serialize is a number", R"({"data":{"serialize":1}})"},
        {"section is an array", test::readFile(test::fixture("bad_section.kavelo"))},
        {"data is text", R"({"data":"x"})"},
        {"label is a number", R"({"label":5})"},
        {"NaN token", test::readFile(test::fixture("bad_nan.kavelo"))},
        {"Infinity token", R"({"print":{"dpi":Infinity}})"},
        {"number overflow", R"({"print":{"dpi":1e400}})"},
        {"huge number", "{\"print\":{\"dpi\":" + std::string(1 << 20, '9') + "}}"},
        {"truncated", test::readFile(test::fixture("bad_truncated.kavelo"))},
        {"empty", ""},
        {"top level array", "[]"},
        {"top level string", "\"Kavelo Project\""},
        {"trailing garbage", "{} x"},
        {"ill-formed UTF-8", "{\"data\":{\"serial\":\"\xff\"}}"},
        {"deep arrays", deepArrays},
        {"deep objects", deepObjects},
        {"too many keys", wide},
        {"too many values", many},
        {"over 16 MiB", "{\"x\":\"" + std::string(ProjectIo::kMaxFileBytes, 'a') + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const std::string reason = decodeReason(c.text);
        EXPECT_EQ(reason.rfind("Not a Kavelo project: ", 0), 0u) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        EXPECT_LT(reason.size(), 300u) << "the reason quotes the whole offending token";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(ProjectIo, AcceptsInputJustInsideTheLimits) {
    // 63 levels of nesting below the top level is still a project.
    std::string nested =
        "{\"extra\":" + std::string(ProjectIo::kMaxDepth - 1, '[') + std::string(ProjectIo::kMaxDepth - 1, ']') + "}";
    EXPECT_TRUE(ProjectIo::decode(nested, "p").has_value());
    std::string wide = "{";
    for (std::size_t i = 0; i < ProjectIo::kMaxKeysPerObject; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    EXPECT_TRUE(ProjectIo::decode(wide + "}", "p").has_value());
    // A long text value is data, not a refusal.
    auto big = ProjectIo::decode(R"({"data":{"rawText":")" + std::string(1 << 20, 'z') + "\"}}", "p");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->settings.data.rawText.size(), 1u << 20);
}

TEST(ProjectIo, SaveReplacesTheFileAtomicallyAndOpensAgain) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/design.json";
    std::ofstream(path) << "old content";
    ::chmod(path.c_str(), 0640);

    const AppSettings settings = sampleSettings();
    const LabelSpec label = sampleLabel();
    ProjectIo::save(settings, &label, path);
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"design.json"}) << "no temporary file is left behind";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(test::readFile(path), ProjectIo::encode(settings, &label));

    auto opened = ProjectIo::open(path);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    expectSameSettings(opened->settings, settings);
    ASSERT_TRUE(opened->label.has_value());
    expectSameLabel(*opened->label, label);
    EXPECT_EQ(opened->path, path);
}

TEST(ProjectIo, FailedSaveThrowsAndLeavesNoTrace) {
    const std::string dir = test::tempDir();
    // The target is a folder holding a file: the final rename fails after the data was written.
    fs::create_directory(dir + "/taken.kavelo");
    std::ofstream(dir + "/taken.kavelo/keep") << "kept";
    try {
        ProjectIo::save(AppSettings{}, nullptr, dir + "/taken.kavelo");
        ADD_FAILURE() << "saving over a folder succeeded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("taken.kavelo"), std::string::npos) << e.what();
        EXPECT_EQ(e.path(), dir + "/taken.kavelo");
    }
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"taken.kavelo"});
    EXPECT_EQ(test::readFile(dir + "/taken.kavelo/keep"), "kept");

    EXPECT_THROW(ProjectIo::save(AppSettings{}, nullptr, dir + "/missing/p.kavelo"), FileError);
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"taken.kavelo"});
}

TEST(ProjectIo, OpenRefusesUnreadableFilesWithAReason) {
    const std::string dir = test::tempDir();
    const std::string huge = dir + "/huge.kavelo";
    { std::ofstream(huge) << "{}"; }
    fs::resize_file(huge, ProjectIo::kMaxFileBytes + 1);  // sparse: costs no disk
    const std::string fifo = dir + "/pipe.kavelo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The kind tells a file that could not be read from one that was read but is not a project.
    struct Case {
        std::string path;
        ErrorKind kind;
        std::string mention;
    };
    const Case cases[] = {
        {dir + "/absent.kavelo", ErrorKind::file, "Could not read " + dir + "/absent.kavelo: "},
        {dir, ErrorKind::file, "not a regular file"},
        {fifo, ErrorKind::file, "not a regular file"},
        {huge, ErrorKind::file, "larger than 16 MiB"},
        {test::fixture("bad_truncated.kavelo"), ErrorKind::project, "Not a Kavelo project: malformed JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto opened = ProjectIo::open(c.path);
        ASSERT_FALSE(opened.has_value());
        const Failure& failure = opened.error();
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_NE(failure.message.find(c.mention), std::string::npos) << failure.message;
        EXPECT_EQ(failure.message.find('\n'), std::string::npos) << failure.message;
    }
}

TEST(ProjectMeta, NameAndStateWord) {
    struct Case {
        std::optional<std::string> path;
        bool dirty;
        const char* name;
        const char* word;
    };
    const Case cases[] = {
        {std::nullopt, false, "Untitled", "new"},
        {std::nullopt, true, "Untitled", "not saved"},
        {"C:\\work\\labels\\box.kavelo", false, "box.kavelo", "saved"},
        {"/home/ada/p/design.json", true, "design.json", "edited"},
        {"/home/ada/p/", false, "Untitled", "saved"},
        {"plain.kavelo", false, "plain.kavelo", "saved"},
        {"", false, "Untitled", "saved"},
    };
    for (const Case& c : cases) {
        const ProjectMeta meta{c.path, c.dirty};
        EXPECT_EQ(meta.name(), c.name) << c.path.value_or("<none>");
        EXPECT_EQ(meta.stateWord(), c.word) << c.path.value_or("<none>");
    }
}

// Whatever a reading rule did not take is named, as the file wrote it; what it took (a number in a
// string, a saturated count, a legacy mode name, a null) is not.
TEST(ProjectIo, NamesEveryValueReadAsItsDefault) {
    const auto replaced = [](const std::string& text) {
        auto opened = ProjectIo::decode(text, "x.kavelo");
        EXPECT_TRUE(opened.has_value()) << text;
        return opened ? opened->replaced : std::vector<std::string>{};
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(replaced(R"({"workspace": {"mode": "bogusMode"}, "print": {"dpi": "abc"}})"),
              (List{R"(workspace.mode "bogusMode")", R"(print.dpi "abc")"}));
    EXPECT_EQ(replaced(R"({"data": {"gtin": 8061414, "gtinLength": [8]}, "logo": {"imagePath": 5, "ecShare": "x"},
                          "rulers": {"onScreen": "no"}, "serialization": {"pageFormat": "A4"}})"),
              (List{"data.gtin 8061414", "data.gtinLength [8]", "logo.ecShare \"x\"", "logo.imagePath 5",
                    "rulers.onScreen \"no\"", "serialization.pageFormat \"A4\""}));
    EXPECT_EQ(
        replaced(R"({"workspace": {"mode": "label", "labelOn": null}, "print": {"dpi": "600", "xDimensionMm": 1e308},
                          "serialization": {"count": 1e300}, "logo": {"imagePath": null}})"),
        List{});
    // A long value is cut short, so the status line stays one line.
    const List longOne = replaced(R"({"data": {"serial": [")" + std::string(5000, '7') + "\"]}}");
    ASSERT_EQ(longOne.size(), 1u);
    EXPECT_LT(longOne[0].size(), 60u);
    EXPECT_TRUE(longOne[0].rfind("data.serial [\"7777", 0) == 0) << longOne[0];
}

}  // namespace
}  // namespace kavelo
