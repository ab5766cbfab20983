#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"

namespace kavelo {

// What a project file holds once read.
struct OpenedProject {
    AppSettings settings;
    std::optional<LabelSpec> label;
    std::string path;
};

struct ProjectIo {
    // Limits that keep any input safe to read: a project is a few kilobytes with a handful of levels.
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxKeysPerObject = 1000;
    static constexpr std::size_t kMaxValues = 1000000;

    static nlohmann::ordered_json toMap(const AppSettings& settings, const LabelSpec* labelSpec);
    static std::string encode(const AppSettings& settings, const LabelSpec* labelSpec);
    // Parses project text with the limits that make any input safe (size, depth, keys, values).
    // std::nullopt when the text is not a JSON object or breaks a limit; `reason` (optional) says why.
    static std::optional<nlohmann::ordered_json> parse(const std::string& text, std::string* reason = nullptr);
    // Reads the workspace by the fallback rules; std::invalid_argument when the file must be refused.
    static AppSettings fromMap(const nlohmann::ordered_json& map);
    static std::optional<LabelSpec> labelFromMap(const nlohmann::ordered_json& map);
    // Whole-text reading as the Open command does it: none for anything that is not a project, with a
    // one-line reason in `reason` (optional).
    static std::optional<OpenedProject> decode(const std::string& text, const std::string& path,
                                               std::string* reason = nullptr);

    // Writes the project atomically (temporary file in the same folder, then rename). Throws
    // std::runtime_error with a plain reason when the file cannot be written.
    static void save(const AppSettings& settings, const LabelSpec* labelSpec, const std::string& path);
    // Reads a project file; none when it cannot be read or is not a project. `reason` (optional) says why.
    static std::optional<OpenedProject> open(const std::string& path, std::string* reason = nullptr);
};

}  // namespace kavelo
