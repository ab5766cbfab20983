// The label layout's JSON form, as it sits inside the project file's "label" object.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/model/label_spec.h"

namespace kavelo {
namespace {

using Json = nlohmann::ordered_json;

// The member, or nullptr when it is missing or null: both mean "keep what is there".
const Json* present(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const std::string& key, const char* expected, const Json& value) {
    throw std::invalid_argument("label \"" + key + "\" must be " + expected + ", not " + value.type_name());
}

void readNumber(const Json& object, const char* key, double& field) {
    if (const Json* v = present(object, key)) {
        if (!v->is_number()) wrongType(key, "a number", *v);
        field = v->get<double>();
    }
}

void readBool(const Json& object, const char* key, bool& field, const std::string& where) {
    if (const Json* v = present(object, key)) {
        if (!v->is_boolean()) wrongType(where, "true or false", *v);
        field = v->get<bool>();
    }
}

void readString(const Json& object, const char* key, std::string& field) {
    if (const Json* v = present(object, key)) {
        if (!v->is_string()) wrongType(key, "text", *v);
        field = v->get<std::string>();
    }
}

}  // namespace

Json ElRect::toJson() const {
    return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

ElRect ElRect::fromJson(const Json& j) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a label rectangle must be an object, not ") + j.type_name());
    auto coordinate = [&j](const char* key) {
        auto it = j.find(key);
        if (it == j.end()) throw std::invalid_argument(std::string("a label rectangle lacks \"") + key + "\"");
        if (!it->is_number()) wrongType(std::string("rectangle ") + key, "a number", *it);
        return it->get<double>();
    };
    ElRect r;
    r.x = coordinate("x");
    r.y = coordinate("y");
    r.w = coordinate("w");
    r.h = coordinate("h");
    return r;
}

Json LabelSpec::toJson() const {
    Json j = Json::object();
    j["wMm"] = wMm;
    j["hMm"] = hMm;
    j["title"] = title;
    j["on"] = Json{{"twoD", twoDOn}, {"oneD", oneDOn}, {"title", titleOn}, {"hri", hriOn}};
    j["frameShown"] = frameShown;
    j["framePrinted"] = framePrinted;
    j["snap"] = snap;
    j["hriFontMm"] = hriFontMm;
    if (bgImagePath) j["bgImagePath"] = *bgImagePath;
    Json rects = Json::object();
    for (const auto& [key, rect] : el.entries()) rects[key] = rect.toJson();
    j["el"] = std::move(rects);
    return j;
}

void LabelSpec::applyJson(const Json& j) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a label layout must be an object, not ") + j.type_name());

    // Read into a copy first so that a refused layout leaves this one untouched.
    LabelSpec next = *this;
    readNumber(j, "wMm", next.wMm);
    readNumber(j, "hMm", next.hMm);
    readNumber(j, "hriFontMm", next.hriFontMm);
    // A NaN can only come from a caller, never from parsed text; it reads as automatic.
    next.hriFontMm = std::isnan(next.hriFontMm) ? 0.0 : std::clamp(next.hriFontMm, 0.0, 30.0);

    readString(j, "title", next.title);
    if (const Json* v = present(j, "bgImagePath")) {
        if (!v->is_string()) wrongType("bgImagePath", "text", *v);
        next.bgImagePath = v->get<std::string>();
    }

    readBool(j, "frameShown", next.frameShown, "frameShown");
    readBool(j, "framePrinted", next.framePrinted, "framePrinted");
    readBool(j, "snap", next.snap, "snap");

    if (auto on = j.find("on"); on != j.end() && on->is_object()) {
        readBool(*on, "twoD", next.twoDOn, "on.twoD");
        readBool(*on, "oneD", next.oneDOn, "on.oneD");
        readBool(*on, "title", next.titleOn, "on.title");
        readBool(*on, "hri", next.hriOn, "on.hri");
    }

    if (auto rects = j.find("el"); rects != j.end() && rects->is_object()) {
        next.el.clear();
        for (const auto& [key, value] : rects->items()) {
            if (value.is_object()) next.el.set(key, ElRect::fromJson(value));
        }
    }

    *this = std::move(next);
}

}  // namespace kavelo
