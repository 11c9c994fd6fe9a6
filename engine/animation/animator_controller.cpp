/*
 * Turns the JSON text of an animator controller into an AnimatorController whose parts refer to
 * each other by index instead of by name. Parse wraps ParseChecked, which reads parameters first,
 * then states with the clips they use, then the default state, then transitions. That order
 * matters, because transitions look up states and parameters already stored in the controller.
 * Small readers fetch and check JSON members, and a Where passed down to them says which asset and
 * part an error belongs to. The first failed check throws, so a caller gets a complete controller
 * or none.
 */
#include "engine/animation/animator_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"

namespace Engine {
namespace {

using Json = nlohmann::ordered_json;

// Errors carry where they are: the asset, then the state (or what stands for it).
struct Where {
    // Only a reference, so a Where must not outlive the asset name it was built from. `inside` is
    // owned, since it is formatted on the spot; left empty, the message names the asset alone.
    const std::string& asset;
    std::string inside;
    // Always throws, so callers use it as a guard and read on without a return or an else.
    [[noreturn]] void Fail(const std::string& what) const {
        throw FormatError(inside.empty() ? fmt::format("animator controller \"{}\": {}", asset, what)
                                         : fmt::format("animator controller \"{}\": {}: {}", asset, inside, what));
    }
};

// Returns a reference into `object`, valid only as long as that JSON lives. The object check comes
// first because find on a list or number just finds nothing, which would be reported as a missing
// member.
const Json& Member(const Json& object, const char* name, const Where& where) {
    if (!object.is_object()) where.Fail("expected an object");
    auto it = object.find(name);
    if (it == object.end()) where.Fail(fmt::format("\"{}\" is missing", name));
    return *it;
}

std::string String(const Json& object, const char* name, const Where& where) {
    const Json& v = Member(object, name, where);
    if (!v.is_string()) where.Fail(fmt::format("\"{}\" must be a string", name));
    return v.get<std::string>();
}

// A number that fits a float (a larger one would not convert).
float ToFloat(const Json& v, const char* name, const Where& where) {
    if (!v.is_number()) where.Fail(fmt::format("\"{}\" must be a number", name));
    const double d = v.get<double>();
    // Checked as a double, before the cast, since converting a value beyond float's range (about
    // 3.4e38) is undefined. The limit stays well inside it: 1e30 passes, 1e31 fails.
    if (!std::isfinite(d) || std::abs(d) > 1e30) where.Fail(fmt::format("\"{}\" is out of range", name));
    return static_cast<float>(d);
}

float Number(const Json& object, const char* name, float fallback, const Where& where) {
    // The fallback covers only an absent member. One that is present with the wrong type, null
    // included, fails in ToFloat.
    auto it = object.find(name);
    return it == object.end() ? fallback : ToFloat(*it, name, where);
}

// A member's text for an error message: empty unless it is a string.
std::string TextOf(const Json& object, const char* name) {
    // Does not fail on a bad shape, because callers build the Where from it before the member
    // itself has been checked.
    if (!object.is_object()) return {};
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const Json& Array(const Json& object, const char* name, const Where& where) {
    // Static because the function returns a reference: an absent list gives this shared empty one,
    // and the caller's loop runs zero times.
    static const Json empty = Json::array();
    auto it = object.find(name);
    if (it == object.end()) return empty;
    if (!it->is_array()) where.Fail(fmt::format("\"{}\" must be a list", name));
    return *it;
}

// "localPosition.x" -> field and channel.
CurveBinding Binding(const Json& curve, const Where& where) {
    CurveBinding b;
    // If `curve` is not an object, both contains calls are false and the String call for
    // "property" reports it.
    b.path = curve.contains("path") ? String(curve, "path", where) : std::string();
    b.component = curve.contains("component") ? String(curve, "component", where) : std::string("Transform");
    const std::string property = String(curve, "property", where);
    const auto dot = property.find('.');
    // For "localPosition.x" the dot is at 13, so the field is "localPosition" and the rest, "x",
    // gives channel 0. Without a dot substr takes the whole text and the channel keeps its
    // default. Only the first dot splits: "a.b.c" fails on the unknown channel "b.c".
    b.field = property.substr(0, dot);
    if (dot != std::string::npos) {
        const std::string c = property.substr(dot + 1);
        // Colour letters share the indices of the vector ones, so "color.g" and "color.y" give the
        // same channel.
        static const std::map<std::string, int> channels = {{"x", 0}, {"y", 1}, {"z", 2}, {"w", 3},
                                                            {"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}};
        auto it = channels.find(c);
        if (it == channels.end()) where.Fail(fmt::format("property \"{}\": unknown channel \"{}\"", property, c));
        b.channel = it->second;
    }
    // Reached by an empty property and by one that starts with its dot, such as ".x".
    if (b.field.empty()) where.Fail("a curve needs a \"property\"");
    return b;
}

AnimationClip ParseClip(const std::string& name, const Json& j, const Where& where) {
    AnimationClip clip;
    clip.name = name;
    if (!j.is_object()) where.Fail("expected an object");
    clip.length = Number(j, "length", 1, where);
    // Tested after the conversion to float, so a length too small for a float, such as 1e-60, has
    // become 0 and is refused too.
    if (!(clip.length > 0)) where.Fail("\"length\" must be above 0");
    if (auto it = j.find("loop"); it != j.end()) {
        if (!it->is_boolean()) where.Fail("\"loop\" must be true or false");
        clip.loop = it->get<bool>();
    }
    for (const Json& c : Array(j, "curves", where)) {
        AnimationClip::Curve curve{Binding(c, where), {}};
        std::vector<Keyframe> keys;
        for (const Json& k : Array(c, "keys", where)) {
            Keyframe key;
            if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
                key.time = ToFloat(k[0], "time", where);
                key.value = ToFloat(k[1], "value", where);
            } else if (k.is_object()) {
                key.time = Number(k, "time", 0, where);
                key.value = Number(k, "value", 0, where);
                // One tangent is enough to set the flag; the other then counts as 0. With neither,
                // the key is left marked as having none.
                if (k.contains("in") || k.contains("out")) {
                    key.inTangent = Number(k, "in", 0, where);
                    key.outTangent = Number(k, "out", 0, where);
                    key.hasTangents = true;
                }
            } else {
                where.Fail("a key is [time, value] or {\"time\", \"value\", \"in\", \"out\"}");
            }
            // Equal times are allowed: keys at 0.5 and 0.5 pass, while 0.4 after 0.5 fails.
            if (!keys.empty() && key.time < keys.back().time) where.Fail("keys must be in time order");
            keys.push_back(key);
        }
        // Also catches a curve without a "keys" member, which Array hands over as an empty list.
        // It has to come before the keys are moved into the curve.
        if (keys.empty()) where.Fail(fmt::format("curve \"{}\" has no keys", TextOf(c, "property")));
        curve.curve = AnimationCurve(std::move(keys));
        if (c.contains("interpolation")) {
            const std::string mode = String(c, "interpolation", where);
            // "linear" changes nothing, so it means the same as leaving the member out.
            if (mode == "constant") curve.curve.SetStepped(true);
            else if (mode != "linear") where.Fail(fmt::format("unknown interpolation \"{}\" (linear or constant)", mode));
        }
        clip.curves.push_back(std::move(curve));
    }
    for (const Json& s : Array(j, "sprites", where)) {
        if (!s.is_object()) where.Fail("a sprite track is an object");
        // A copy, because the source is const and the defaults must be in place before Binding
        // runs: Binding insists on a property and would itself fall back to "Transform" for the
        // component.
        Json withProperty = s;
        if (!withProperty.contains("property")) withProperty["property"] = "sprite";
        if (!withProperty.contains("component")) withProperty["component"] = "SpriteRenderer";
        AnimationClip::SpriteTrack track{Binding(withProperty, where), {}};
        for (const Json& k : Array(s, "keys", where)) {
            // Size and types are tested before the elements are read. The name is kept as text;
            // whether such a sprite exists is not checked here.
            if (!(k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_string()))
                where.Fail("a sprite key is [time, \"sprite name\"]");
            track.keys.emplace_back(ToFloat(k[0], "time", where), k[1].get<std::string>());
        }
        if (track.keys.empty()) where.Fail("a sprite track has no keys");
        clip.sprites.push_back(std::move(track));
    }
    return clip;
}

// Exact, case-sensitive match. Whether the mode suits the parameter's type is checked by the
// caller, which knows the parameter.
ConditionMode Mode(const std::string& mode, const Where& where) {
    static const std::map<std::string, ConditionMode> modes = {{"if", ConditionMode::If},         {"ifNot", ConditionMode::IfNot},
                                                               {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
                                                               {"equals", ConditionMode::Equals}, {"notEqual", ConditionMode::NotEqual}};
    auto it = modes.find(mode);
    if (it == modes.end()) where.Fail(fmt::format("unknown condition mode \"{}\" (if, ifNot, greater, less, equals, notEqual)", mode));
    return it->second;
}

}  // namespace

// Linear search for the first match, -1 for none. The parser uses it both to resolve names and,
// before adding a state, to detect a duplicate.
int AnimatorController::FindState(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, const std::string& assetName) {
    try {
        // Only the JSON library's own exceptions are reworded below, which adds the asset name to
        // them.
        return ParseChecked(text, assetName);
    } catch (const nlohmann::json::exception& e) {
        // A shape the checks above missed still reads as a bad controller, never as a crash.
        throw FormatError(fmt::format("animator controller \"{}\": {}", assetName, e.what()));
    }
}

std::shared_ptr<AnimatorController> AnimatorController::ParseChecked(std::string_view text, const std::string& assetName) {
    auto c = std::make_shared<AnimatorController>();
    c->m_name = assetName;
    const Where top{assetName, {}};
    // The last argument turns parse exceptions off, so bad text comes back as a discarded value
    // and gets the plain message below.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) top.Fail("not JSON");
    if (!j.is_object()) top.Fail("expected an object");

    for (const Json& p : Array(j, "parameters", top)) {
        const Where where{assetName, fmt::format("parameter \"{}\"", TextOf(p, "name"))};
        AnimatorParameter param;
        param.name = String(p, "name", where);
        const std::string type = String(p, "type", where);
        if (type == "float") param.type = AnimatorParameterType::Float;
        else if (type == "int") param.type = AnimatorParameterType::Int;
        else if (type == "bool") param.type = AnimatorParameterType::Bool;
        else if (type == "trigger") param.type = AnimatorParameterType::Trigger;
        else where.Fail(fmt::format("type \"{}\" is not bool, int, float or trigger", type));
        if (auto it = p.find("default"); it != p.end()) {
            // The default must match the declared type. A float takes 3 as well as 3.5, but an int
            // refuses 3.0, and its bound keeps the cast within a 32-bit int: 999999999 passes,
            // 1000000000 fails. A trigger has no branch here, so giving it a default is an error.
            if (param.type == AnimatorParameterType::Bool && it->is_boolean()) param.defaultBool = it->get<bool>();
            else if (param.type == AnimatorParameterType::Int && it->is_number_integer() && std::abs(it->get<double>()) < 1e9)
                param.defaultInt = static_cast<int>(it->get<int64_t>());
            else if (param.type == AnimatorParameterType::Float && it->is_number()) param.defaultFloat = ToFloat(*it, "default", where);
            else where.Fail("\"default\" does not fit the type");
        }
        // Must run before the push, or the parameter would find itself.
        if (c->FindParameter(param.name) >= 0) where.Fail("named twice");
        c->m_parameters.push_back(std::move(param));
    }

    // Clips by name, parsed where the first state uses them, so that an error names that state.
    std::map<std::string, int> clipIndex;
    // The two arms combine into one temporary, a copy of the clips, which this reference keeps
    // alive until the function ends. The contains test is needed because operator[] on a const
    // object requires the key to exist.
    const Json& clips = j.contains("clips") ? j["clips"] : Json::object();
    if (!clips.is_object()) top.Fail("\"clips\" must be an object of clips by name");
    const Json& states = Member(j, "states", top);
    if (!states.is_array() || states.empty()) top.Fail("\"states\" must be a list of at least one state");
    for (const Json& s : states) {
        const std::string name = TextOf(s, "name");
        const Where where{assetName, fmt::format("state \"{}\"", name)};
        AnimatorState state;
        state.name = String(s, "name", where);
        if (c->FindState(state.name) >= 0) where.Fail("named twice");
        state.speed = Number(s, "speed", 1, where);
        if (s.contains("clip")) {
            const std::string clipName = String(s, "clip", where);
            auto known = clipIndex.find(clipName);
            // States naming the same clip share one parsed copy. With states using "a", "b", "a",
            // the clip indices are 0, 1, 0. A clip that no state names is not parsed.
            if (known != clipIndex.end()) {
                state.clip = known->second;
            } else {
                auto it = clips.find(clipName);
                if (it == clips.end()) where.Fail(fmt::format("no clip \"{}\"", clipName));
                const Where inClip{assetName, fmt::format("state \"{}\": clip \"{}\"", state.name, clipName)};
                c->m_clips.push_back(ParseClip(clipName, *it, inClip));
                // Taken after the push, so the new clip is the last element: the first one gets 1
                // - 1 = 0.
                state.clip = static_cast<int>(c->m_clips.size()) - 1;
                clipIndex[clipName] = state.clip;
            }
        }
        c->m_states.push_back(std::move(state));
    }
    if (j.contains("defaultState")) {
        const std::string name = String(j, "defaultState", top);
        // Looked up only once the states are complete, so the default may be any of them, wherever
        // it stands in the list.
        c->m_defaultState = c->FindState(name);
        if (c->m_defaultState < 0) top.Fail(fmt::format("default state \"{}\" is not a state", name));
    }

    for (const Json& t : Array(j, "transitions", top)) {
        const std::string fromName = TextOf(t, "from");
        const std::string toName = TextOf(t, "to");
        const Where where{assetName, fmt::format("state \"{}\": transition to \"{}\"", fromName, toName)};
        AnimatorTransition tr;
        const std::string from = String(t, "from", where), to = String(t, "to", where);
        // -1 stands for any state here but is also FindState's "not found", which is why the next
        // check tests the name as well. "Any" has this meaning only as a source; as a target it is
        // looked up like other names.
        tr.from = from == "Any" ? -1 : c->FindState(from);
        if (from != "Any" && tr.from < 0) where.Fail("no such source state");
        tr.to = c->FindState(to);
        if (tr.to < 0) where.Fail("no such state");
        tr.duration = Number(t, "duration", 0, where);
        if (tr.duration < 0) where.Fail("\"duration\" must not be negative");
        if (t.contains("exitTime")) {
            // A separate flag, because an exit time of 0 is a valid value and could not also mean
            // that none was given.
            tr.hasExitTime = true;
            tr.exitTime = Number(t, "exitTime", 1, where);
        }
        for (const Json& k : Array(t, "conditions", where)) {
            AnimatorCondition cond;
            const std::string param = String(k, "parameter", where);
            cond.parameter = c->FindParameter(param);
            if (cond.parameter < 0) where.Fail(fmt::format("no parameter \"{}\"", param));
            cond.mode = Mode(String(k, "mode", where), where);
            cond.threshold = Number(k, "threshold", 0, where);
            const auto type = c->m_parameters[static_cast<std::size_t>(cond.parameter)].type;
            const bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
            const bool flagMode = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
            // Bools and triggers go with if and ifNot, ints and floats with the comparing modes. A
            // bool with "greater" gives true != false and fails; an int with "less" gives false on
            // both sides and passes.
            if (flag != flagMode)
                where.Fail(fmt::format("parameter \"{}\": mode \"{}\" does not fit its type", param, String(k, "mode", where)));
            tr.conditions.push_back(cond);
        }
        // Either one is enough: an exit time alone is valid without conditions.
        if (tr.conditions.empty() && !tr.hasExitTime) where.Fail("a transition needs conditions or an \"exitTime\"");
        // Kept in the order of the JSON list, which decides which transition is tried first.
        c->m_transitions.push_back(std::move(tr));
    }
    return c;
}

}  // namespace Engine
