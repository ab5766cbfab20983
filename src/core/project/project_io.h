#pragma once
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"
#include "core/result.h"

namespace kavelo {

// What a project file holds once read.
struct OpenedProject {
    AppSettings settings;
    std::optional<LabelSpec> label;
    std::string path;
    // The values the file held that were read as their defaults instead (a wrong type, an unknown
    // name), each as `section.key value` with the value as the file wrote it: workspace.mode "bogusMode".
    std::vector<std::string> replaced;
};

struct ProjectIo {
    // Limits that keep any input safe to read: a project is a few kilobytes with a handful of levels.
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxKeysPerObject = 1000;
    static constexpr std::size_t kMaxValues = 1000000;

    static nlohmann::ordered_json toMap(const AppSettings& settings, const LabelSpec* labelSpec);
    static std::string encode(const AppSettings& settings, const LabelSpec* labelSpec);
    // Parses project text with the limits that make any input safe (size, depth, keys, values). A
    // project-kind Failure saying why when the text is not a JSON object or breaks a limit.
    static Result<nlohmann::ordered_json> parse(const std::string& text);
    // Read the workspace and the label layout by the lenient rules (core/lenient_json.h); ProjectError
    // when the file must be refused (a section that is not an object, a "serialize" of another type).
    // Each value read as its default instead is added to `replaced` when given.
    static AppSettings fromMap(const nlohmann::ordered_json& map, std::vector<std::string>* replaced = nullptr);
    static std::optional<LabelSpec> labelFromMap(const nlohmann::ordered_json& map);
    // Whole-text reading as the Open command does it: a project-kind Failure ("Not a Kavelo project:
    // …", one line) for anything that is not a project.
    static Result<OpenedProject> decode(const std::string& text, const std::string& path);

    // Writes the project atomically (temporary file in the same folder, then rename). Throws FileError
    // with a plain reason when the file cannot be written.
    static void save(const AppSettings& settings, const LabelSpec* labelSpec, const std::string& path);
    // Reads a project file: a file-kind Failure when it cannot be read, as decode when it is not a project.
    static Result<OpenedProject> open(const std::string& path);
};

}  // namespace kavelo
