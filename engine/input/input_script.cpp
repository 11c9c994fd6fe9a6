/*
 * Reads input scripts, one JSON object per line, into timed events, and writes live events back in
 * the same format. Parse splits the text and hands each line to ParseLine, which checks it through
 * a LineReader and rejects anything it does not know, so a mistake in a script stops the load
 * instead of being skipped. In the other direction InputRecorder writes what FormatInputLine
 * produces. Both directions take the kind names from one table.
 */
#include "engine/input/input_script.h"

#include <array>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/files/file_io.h"

namespace Engine {
namespace {

using Json = nlohmann::ordered_json;

struct KindName {
    InputEventKind kind;
    const char* name;
};

// The names are part of the file format: renaming one makes existing scripts fail. A new event
// kind needs an entry here, or scripts cannot name it and recordings write "?", which ParseLine
// refuses.
constexpr std::array kKinds{
    KindName{InputEventKind::TouchDown, "touch-down"},     KindName{InputEventKind::TouchMove, "touch-move"},
    KindName{InputEventKind::TouchUp, "touch-up"},         KindName{InputEventKind::TouchCancel, "touch-cancel"},
    KindName{InputEventKind::MouseMove, "mouse-move"},     KindName{InputEventKind::MouseDown, "mouse-down"},
    KindName{InputEventKind::MouseUp, "mouse-up"},         KindName{InputEventKind::Wheel, "wheel"},
    KindName{InputEventKind::MousePresence, "mouse"},      KindName{InputEventKind::KeyDown, "key-down"},
    KindName{InputEventKind::KeyUp, "key-up"},             KindName{InputEventKind::Text, "text"},
    KindName{InputEventKind::Screen, "screen"},            KindName{InputEventKind::Pause, "pause"},
    KindName{InputEventKind::Focus, "focus"},              KindName{InputEventKind::Quit, "quit"},
    KindName{InputEventKind::Composition, "composition"},
};

const char* NameOf(InputEventKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

bool IsTouch(InputEventKind k) {
    return k == InputEventKind::TouchDown || k == InputEventKind::TouchMove || k == InputEventKind::TouchUp ||
           k == InputEventKind::TouchCancel;
}
bool IsMouseButton(InputEventKind k) { return k == InputEventKind::MouseDown || k == InputEventKind::MouseUp; }

// One line's reader: every complaint names the file and the line.
class LineReader {
public:
    // Keeps references to the JSON value and the name, so a reader must not outlive them;
    // ParseLine uses it only within its own call.
    LineReader(const Json& j, const std::string& name, int line) : m_json(j), m_name(name), m_line(line) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw FormatError(m_name + " line " + std::to_string(m_line) + ": " + what);
    }
    bool Has(const char* key) const { return m_json.contains(key); }
    // Callers test Has first for optional and required members alike; a missing key would throw
    // the JSON library's own exception, without the file and line.
    const Json& At(const char* key) const { return m_json.at(key); }

    int64_t Integer(const char* key, int64_t min, int64_t max) const {
        const Json& v = At(key);
        // The type as written decides: 3 passes, while 3.0 is a floating-point number and fails.
        if (!v.is_number_integer()) Fail(std::string("\"") + key + "\" must be a whole number");
        const int64_t n = v.get<int64_t>();
        if (n < min || n > max)
            Fail(std::string("\"") + key + "\" must be from " + std::to_string(min) + " to " + std::to_string(max));
        return n;
    }
    // Accepts whole and fractional numbers. The limit is inclusive, so a caller that needs more
    // than min has to check that itself, as the dpi case does.
    double Number(const char* key, double min) const {
        const Json& v = At(key);
        if (!v.is_number() || !std::isfinite(v.get<double>())) Fail(std::string("\"") + key + "\" must be a number");
        const double d = v.get<double>();
        if (d < min) Fail(std::string("\"") + key + "\" must not be below " + std::to_string(static_cast<int>(min)));
        return d;
    }
    bool Bool(const char* key) const {
        const Json& v = At(key);
        if (!v.is_boolean()) Fail(std::string("\"") + key + "\" must be true or false");
        return v.get<bool>();
    }
    std::string String(const char* key, bool nonEmpty) const {
        const Json& v = At(key);
        if (!v.is_string() || (nonEmpty && v.get<std::string>().empty()))
            Fail(std::string("\"") + key + "\" must be " + (nonEmpty ? "a non-empty text" : "a text"));
        return v.get<std::string>();
    }
    Vector2 Pair(const char* key) const {
        const Json& v = At(key);
        // Checked as double before narrowing to float. Up to 1e7 a float still holds every whole
        // number exactly, so whole pixel positions survive the conversion.
        auto fits = [](const Json& n) { return n.is_number() && std::fabs(n.get<double>()) <= kLargest; };
        if (!v.is_array() || v.size() != 2 || !fits(v[0]) || !fits(v[1]))
            Fail(std::string("\"") + key + "\" must be two numbers [x, y] (at most 1e7 each)");
        return {static_cast<float>(v[0].get<double>()), static_cast<float>(v[1].get<double>())};
    }
    // Positions, amounts and densities beyond any screen.
    static constexpr double kLargest = 1e7;

private:
    const Json& m_json;
    const std::string& m_name;
    int m_line;
};

InputScript::Entry ParseLine(const Json& j, const std::string& name, int line) {
    LineReader r(j, name, line);
    // Comes before any lookup, since Has is false for every key of an array or a number and the
    // complaint would then be about a missing frame or time.
    if (!j.is_object()) r.Fail("a line must be a JSON object");
    InputScript::Entry entry;
    entry.line = line;

    // Equal means both or neither, and both are errors. FeedScript relies on exactly one being
    // set.
    if (r.Has("frame") == r.Has("time")) r.Fail("give either \"frame\" or \"time\"");
    if (r.Has("frame")) entry.frame = r.Integer("frame", 0, INT32_MAX);
    else entry.time = r.Number("time", 0);

    if (!r.Has("kind")) r.Fail("\"kind\" is missing");
    const std::string kind = r.String("kind", true);
    // Points into kKinds itself, which is why the loop goes by reference; a copy would be gone
    // after each step.
    const KindName* found = nullptr;
    for (const auto& k : kKinds)
        if (kind == k.name) found = &k;
    if (!found) r.Fail("unknown event kind \"" + kind + "\"");
    InputEvent& e = entry.event;
    e.kind = found->kind;

    // The members each kind takes, besides "frame" / "time" and "kind".
    std::vector<const char*> allowed;
    // Reads the place of an event and adds its two member names to the allowed list. Fractions are
    // stored as given and only marked, because the screen size is not known until the entry is
    // played. With neither member, a mouse button acts where the pointer already is.
    auto position = [&](bool required) {
        allowed.insert(allowed.end(), {"pos", "frac"});
        if (r.Has("pos") && r.Has("frac")) r.Fail("give either \"pos\" (pixels) or \"frac\" (screen fractions)");
        if (r.Has("pos")) {
            e.position = r.Pair("pos");
        } else if (r.Has("frac")) {
            e.position = r.Pair("frac");
            entry.fractions = true;
        } else if (required) {
            r.Fail("\"" + kind + "\" needs \"pos\" (pixels) or \"frac\" (screen fractions)");
        } else {
            e.hasPosition = false;
        }
    };
    if (IsTouch(e.kind)) {
        allowed.push_back("finger");
        if (r.Has("finger")) e.finger = static_cast<int>(r.Integer("finger", 0, 1000));
        position(true);
    } else if (e.kind == InputEventKind::MouseMove) {
        position(true);
    } else if (IsMouseButton(e.kind)) {
        allowed.push_back("button");
        if (r.Has("button")) e.button = static_cast<int>(r.Integer("button", 0, 2));
        position(false);
    } else if (e.kind == InputEventKind::Wheel) {
        allowed.push_back("delta");
        if (!r.Has("delta")) r.Fail("\"wheel\" needs \"delta\" [x, y]");
        e.wheel = r.Pair("delta");
    } else if (e.kind == InputEventKind::MousePresence) {
        allowed.push_back("present");
        if (!r.Has("present")) r.Fail("\"mouse\" needs \"present\" (true or false)");
        e.flag = r.Bool("present");
    } else if (e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp) {
        allowed.push_back("key");
        if (!r.Has("key")) r.Fail("\"" + kind + "\" needs \"key\"");
        e.key = r.String("key", true);
        if (e.kind == InputEventKind::KeyDown) {
            allowed.push_back("repeat");
            // Without the member it is a plain press; a value that is not a boolean still fails.
            e.flag = r.Has("repeat") && r.Bool("repeat");
        }
    } else if (e.kind == InputEventKind::Text) {
        allowed.push_back("text");
        if (!r.Has("text")) r.Fail("\"text\" needs \"text\"");
        e.text = r.String("text", false);
    } else if (e.kind == InputEventKind::Composition) {
        allowed.insert(allowed.end(), {"text", "cursor"});
        if (!r.Has("text")) r.Fail("\"composition\" needs \"text\"");
        e.text = r.String("text", false);
        if (r.Has("cursor")) e.cursor = static_cast<int>(r.Integer("cursor", 0, 10000));
    } else if (e.kind == InputEventKind::Screen) {
        allowed.insert(allowed.end(), {"width", "height", "dpi"});
        if (!r.Has("width") && !r.Has("height") && !r.Has("dpi")) r.Fail("\"screen\" needs \"width\", \"height\" or \"dpi\"");
        // At least 1, because 0 in the event is how an absent size is passed on, and Apply then
        // keeps the current one.
        if (r.Has("width")) e.width = static_cast<int>(r.Integer("width", 1, 100000));
        if (r.Has("height")) e.height = static_cast<int>(r.Integer("height", 1, 100000));
        if (r.Has("dpi")) {
            const double dpi = r.Number("dpi", 0);
            // Number lets 0 through, but a dpi of 0 would be taken as absent, so it is refused
            // here.
            if (dpi <= 0 || dpi > LineReader::kLargest) r.Fail("\"dpi\" must be above 0 (and at most 1e7)");
            e.dpi = static_cast<float>(dpi);
        }
    } else if (e.kind == InputEventKind::Pause) {
        allowed.push_back("paused");
        // A bare pause line means going to the background; coming back needs "paused": false.
        // Focus has no such default.
        e.flag = r.Has("paused") ? r.Bool("paused") : true;
    } else if (e.kind == InputEventKind::Focus) {
        allowed.push_back("focused");
        if (!r.Has("focused")) r.Fail("\"focus\" needs \"focused\" (true or false)");
        e.flag = r.Bool("focused");
    }
    // Catches misspelled and misplaced members: "buton" on a mouse-down line fails instead of
    // silently pressing button 0. Quit adds nothing to the list, so it takes no member beyond its
    // time and kind.
    for (const auto& [key, value] : j.items()) {
        if (key == "frame" || key == "time" || key == "kind") continue;
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) r.Fail("\"" + kind + "\" takes no member \"" + key + "\"");
    }
    return entry;
}

// Rounds to thousandths in double, so that a float's noise stays out of the file: 0.1f widens to
// about 0.100000001, becomes 100 after scaling and rounding, and is written as 0.1.
double Tidy(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

}  // namespace

InputScript InputScript::Parse(std::string_view text, const std::string& name) {
    InputScript script;
    int line = 0;
    std::size_t at = 0;
    // The last line needs no newline. Each pass sets at one past the line's end, so at the end of
    // the text it exceeds the size and the loop stops; empty text makes one blank pass and gives a
    // script without entries.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        // Counted before blank lines and comments are skipped, so the numbers in messages match a
        // text editor's.
        ++line;
        // Files with CRLF line ends leave a carriage return behind, and a blank line would
        // otherwise not look blank.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::size_t first = raw.find_first_not_of(" \t");
        // Only a # that comes first on the line starts a comment; after a JSON object it is a
        // parse error.
        if (first == std::string_view::npos || raw[first] == '#') continue;  // blank lines and comments
        Json j;
        try {
            j = Json::parse(raw);
        } catch (const Json::exception& e) {
            std::string why = e.what();
            // Cuts the library's bracketed exception tag off the front of the message. When the
            // phrase does not occur, the whole message is kept.
            if (auto p = why.find("parse error"); p != std::string::npos) why = why.substr(p);
            throw FormatError(name + " line " + std::to_string(line) + ": not JSON (" + why + ")");
        }
        script.m_entries.push_back(ParseLine(j, name, line));
        if (end == text.size()) break;
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::error_code ec;
    // With the error code the test does not throw, so a missing file, a directory and a path that
    // cannot be examined all end in this same error.
    if (!std::filesystem::is_regular_file(path, ec)) throw FileNotFoundError("no input script at " + path);
    return Parse(Files::ReadAllText(path), path);
}

// Writes an event as ParseLine reads it, with a frame and pixel positions, never a time or
// fractions. The ordered JSON type keeps members as inserted, so a touch at frame 12 becomes
// {"frame":12,"kind":"touch-down","finger":0,"pos":[100.0,200.5]}.
std::string FormatInputLine(int64_t frame, const InputEvent& e) {
    Json j;
    j["frame"] = frame;
    j["kind"] = NameOf(e.kind);
    auto pos = [&] { j["pos"] = Json::array({Tidy(e.position.x), Tidy(e.position.y)}); };
    switch (e.kind) {
        case InputEventKind::TouchDown:
        case InputEventKind::TouchMove:
        case InputEventKind::TouchUp:
        case InputEventKind::TouchCancel:
            j["finger"] = e.finger;
            pos();
            break;
        case InputEventKind::MouseMove: pos(); break;
        case InputEventKind::MouseDown:
        case InputEventKind::MouseUp:
            j["button"] = e.button;
            // Left out when the event had no position, so that a replay does not move the pointer
            // either.
            if (e.hasPosition) pos();
            break;
        case InputEventKind::Wheel: j["delta"] = Json::array({Tidy(e.wheel.x), Tidy(e.wheel.y)}); break;
        case InputEventKind::MousePresence: j["present"] = e.flag; break;
        case InputEventKind::KeyDown:
            j["key"] = e.key;
            // Members that equal their default are left out here, for the cursor and for screen
            // values; reading the line gives the same default back.
            if (e.flag) j["repeat"] = true;
            break;
        case InputEventKind::KeyUp: j["key"] = e.key; break;
        case InputEventKind::Text: j["text"] = e.text; break;
        case InputEventKind::Composition:
            j["text"] = e.text;
            if (e.cursor > 0) j["cursor"] = e.cursor;
            break;
        case InputEventKind::Screen:
            if (e.width > 0) j["width"] = e.width;
            if (e.height > 0) j["height"] = e.height;
            if (e.dpi > 0) j["dpi"] = Tidy(e.dpi);
            break;
        case InputEventKind::Pause: j["paused"] = e.flag; break;
        case InputEventKind::Focus: j["focused"] = e.flag; break;
        case InputEventKind::Quit: break;
    }
    // Typed text may be any bytes: replace what is not UTF-8 rather than fail the recording.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Replaces an existing file at the path. Binary mode keeps the line ends as a single newline on
// every platform.
InputRecorder::InputRecorder(const std::string& path) : m_path(path), m_out(path, std::ios::binary | std::ios::trunc) {
    if (!m_out) throw IOError("cannot write the input recording " + path);
    // Starts with #, so Parse skips it when the recording is replayed.
    m_out << "# velmora input recording\n";
}

// JSON escapes line breaks inside typed text, so an event always fills exactly one line.
void InputRecorder::Write(int64_t frame, const InputEvent& event) { m_out << FormatInputLine(frame, event) << '\n'; }

// Input::BeginFrame calls this once a frame after its events, so a run that breaks off keeps the
// frames before it.
void InputRecorder::Flush() { m_out.flush(); }

}  // namespace Engine
