#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/enum_names.h"

namespace kavelo {

enum class Symbology { qrCode, dataMatrix, gs1_128, code128, code39, ean13, ean8, upcA };

struct SymbologyInfo {
    Symbology value;
    std::string_view name;
    std::string_view label;
    bool is2D;
    int quietZoneModules;
    std::optional<int> quietZoneRightModules;
};

inline constexpr std::array<SymbologyInfo, 8> kSymbologies{{
    {Symbology::qrCode, "qrCode", "QR Code", true, 4, std::nullopt},
    {Symbology::dataMatrix, "dataMatrix", "Data Matrix", true, 1, std::nullopt},
    {Symbology::gs1_128, "gs1_128", "GS1-128", false, 10, std::nullopt},
    {Symbology::code128, "code128", "Code 128", false, 10, std::nullopt},
    {Symbology::code39, "code39", "Code 39", false, 10, std::nullopt},
    {Symbology::ean13, "ean13", "EAN-13", false, 11, 7},
    {Symbology::ean8, "ean8", "EAN-8", false, 7, std::nullopt},
    {Symbology::upcA, "upcA", "UPC-A", false, 9, std::nullopt},
}};

constexpr const SymbologyInfo& info(Symbology s) {
    return rowOf(kSymbologies, s);
}
constexpr std::string_view label(Symbology s) {
    return info(s).label;
}
constexpr std::string_view name(Symbology s) {
    return info(s).name;
}
constexpr bool is2D(Symbology s) {
    return info(s).is2D;
}
constexpr int quietZoneModules(Symbology s) {
    return info(s).quietZoneModules;
}
constexpr std::optional<int> quietZoneRightModules(Symbology s) {
    return info(s).quietZoneRightModules;
}
// The right quiet zone in modules, the left one where the symbology has no separate right margin.
constexpr int rightQuietZoneModules(Symbology s) {
    return info(s).quietZoneRightModules.value_or(info(s).quietZoneModules);
}
// The symbologies a picker offers: the 1D ones or the 2D ones, in declaration order.
std::vector<Symbology> symbologiesFor(bool twoD);

enum class QrEcLevel { low, medium, quartile, high };

struct QrEcLevelInfo {
    QrEcLevel value;
    std::string_view name;
    std::string_view label;
    double recoveryFraction;
};

inline constexpr std::array<QrEcLevelInfo, 4> kQrEcLevels{{
    {QrEcLevel::low, "low", "L", 0.07},
    {QrEcLevel::medium, "medium", "M", 0.15},
    {QrEcLevel::quartile, "quartile", "Q", 0.25},
    {QrEcLevel::high, "high", "H", 0.30},
}};

constexpr const QrEcLevelInfo& info(QrEcLevel l) {
    return rowOf(kQrEcLevels, l);
}
constexpr std::string_view label(QrEcLevel l) {
    return info(l).label;
}
constexpr std::string_view name(QrEcLevel l) {
    return info(l).name;
}
constexpr double recoveryFraction(QrEcLevel l) {
    return info(l).recoveryFraction;
}

enum class AppMode { twoD, oneD, combo, twoDSheet, oneDSheet, twoDSerial, oneDSerial, comboSerial };

struct AppModeInfo {
    AppMode value;
    std::string_view name;
    std::string_view label;
    bool use1D;
    bool use2D;
    bool isSerialized;
};

inline constexpr std::array<AppModeInfo, 8> kAppModes{{
    {AppMode::twoD, "twoD", "2D", false, true, false},
    {AppMode::oneD, "oneD", "1D", true, false, false},
    {AppMode::combo, "combo", "1D + 2D label", true, true, false},
    {AppMode::twoDSheet, "twoDSheet", "2D \u2014 Sheet of numbered copies", false, true, true},
    {AppMode::oneDSheet, "oneDSheet", "1D \u2014 Sheet of numbered copies", true, false, true},
    {AppMode::twoDSerial, "twoDSerial", "2D \u2014 Serialized sheet", false, true, true},
    {AppMode::oneDSerial, "oneDSerial", "1D \u2014 Serialized sheet", true, false, true},
    {AppMode::comboSerial, "comboSerial", "1D + 2D \u2014 Serialized sheet", true, true, true},
}};

constexpr const AppModeInfo& info(AppMode m) {
    return rowOf(kAppModes, m);
}
constexpr std::string_view label(AppMode m) {
    return info(m).label;
}
constexpr std::string_view name(AppMode m) {
    return info(m).name;
}
constexpr bool use1D(AppMode m) {
    return info(m).use1D;
}
constexpr bool use2D(AppMode m) {
    return info(m).use2D;
}
constexpr bool isCombo(AppMode m) {
    return use1D(m) && use2D(m);
}
constexpr bool isSerialized(AppMode m) {
    return info(m).isSerialized;
}
// The sheet modes print copies (count `batchCopies`); the serial modes a run (count `batchCount`).
constexpr bool isSheetOfCopies(AppMode m) {
    return m == AppMode::twoDSheet || m == AppMode::oneDSheet;
}

}  // namespace kavelo
