// Jumps, punches, shakes and text reveals: value tweens whose value is more than a straight mix.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/text/utf8.h"
#include "engine/tween/detail/value_node.h"

namespace Engine::detail {

// Works out once what Apply replays each frame. A jump needs only the start and the change; a
// punch or shake ignores the end and builds a table of offsets from the start, so Apply must not
// run before this.
void ShapedNode::Startup() {
    ReadStart();
    if (shape == Shape::Jump) {
        ComputeEnd();
        return;
    }
    // A punch or shake comes back to where it began. Its endSetting holds the punch or the
    // strength, not a destination, so ComputeEnd must not be used here.
    end = start;
    change = {};
    // Offsets at evenly spaced keys, starting and ending at no offset; made once, here.
    const int n = std::max(2, static_cast<int>(std::lround(count * duration)));
    // There are n segments and so n + 1 keys: a count of 10 over 0.5 seconds gives 5 segments and
    // 6 keys. With n at least 2, even a zero duration leaves one inner key and no division by
    // zero.
    keys.assign(static_cast<std::size_t>(n) + 1, Vector3{});
    if (shape == Shape::Punch) {
        for (int i = 1; i < n; ++i) {
            const float decay = 1 - static_cast<float>(i - 1) / static_cast<float>(n);
            const Vector3 punch = setup->endSetting;
            // Odd keys swing out and even keys swing back, scaled by elasticity. With n = 5, a
            // punch of 1 and an elasticity of 0.5, the inner keys are 1, -0.4, 0.6 and -0.2.
            keys[i] = (i % 2 == 1 ? punch : punch * -elasticity) * decay;
        }
        return;
    }
    RandomGenerator rng(Random::Range(0, 0x7fffffff));
    float angle = rng.Range(0.0f, 360.0f);
    for (int i = 1; i < n; ++i) {
        // Each key points roughly opposite to the one before. A randomness of 0 shakes along one
        // line; larger values turn the swing by up to that many degrees either way.
        if (i > 1) angle += 180 + rng.Range(-randomness, randomness);
        const float rad = angle * std::numbers::pi_v<float> / 180;
        // The first inner key keeps full strength. Without fadeOut the inner keys all do, and only
        // the last segment returns to rest.
        const float fade = fadeOut ? 1 - static_cast<float>(i - 1) / static_cast<float>(n) : 1;
        const Vector3 strength = setup->endSetting;
        const float z = ignoreZ ? 0 : rng.Range(-1.0f, 1.0f) * strength.z;
        keys[i] = Vector3{std::cos(rad) * strength.x, std::sin(rad) * strength.y, z} * fade;
    }
}

// On a yoyo's way back the time is mirrored before easing, so the same curve is run in reverse.
void ShapedNode::Apply(double position, int loop, bool yoyoBack) {
    const float e = EasedTime(yoyoBack ? duration - position : position);
    Vector3 v;
    if (shape == Shape::Jump) {
        v = start + change * e;
        const float u = e * static_cast<float>(std::max(count, 1));
        // The fraction f runs from 0 to 1 within each hop, and 4f(1 - f) is 0 at both ends and 1
        // in the middle. With two jumps, e = 0.25 gives u = 0.5 and the full power; e = 1 gives f
        // = 0, so the value lands exactly on the end.
        const float f = u - std::floor(u);
        v.y += power * 4 * f * (1 - f);
        if (loopType == LoopType::Incremental && loop > 0) v += change * static_cast<float>(loop);
    } else {
        // An ease may leave 0..1, which would index outside the keys, so it is clamped first.
        const float at = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(keys.size() - 1);
        // At e = 1 with 6 keys, at is 5; capping i at 4 keeps i + 1 valid and mixes fully to the
        // last key, which is no offset.
        const std::size_t i = std::min(static_cast<std::size_t>(at), keys.size() - 2);
        v = start + Vector3::LerpUnclamped(keys[i], keys[i + 1], at - static_cast<float>(i));
    }
    if (setter) setter(v);
}

namespace {

// Visible characters (UTF-8 sequences; with tags, "<...>" runs do not count).
struct TextWalker {
    // Held by reference, so the text must outlive the walker and stay unchanged while it walks.
    const std::string& s;
    bool tags;
    std::size_t at = 0;
    // Appends the next visible character and any tags before it; false at the end.
    bool Next(std::string* out, bool keepTags = true) {
        while (tags && at < s.size() && s[at] == '<') {
            const std::size_t close = s.find('>', at);
            // A '<' that is never closed is treated as an ordinary visible character.
            if (close == std::string::npos) break;
            if (out && keepTags) out->append(s, at, close + 1 - at);
            at = close + 1;
        }
        if (at >= s.size()) return false;
        // Cuts the length at the end of the text, so a truncated last sequence does not read past
        // it.
        const std::size_t n = std::min(Utf8::SequenceLength(static_cast<unsigned char>(s[at])), s.size() - at);
        if (out) out->append(s, at, n);
        at += n;
        return true;
    }
    std::size_t Count() {
        std::size_t n = 0;
        while (Next(nullptr)) ++n;
        // Counting uses up the position, so it goes back to the beginning for the real walk.
        at = 0;
        return n;
    }
};

const std::string& ScrambleSet(ScrambleMode mode, const std::string& custom) {
    static const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    static const std::string digits = "0123456789";
    switch (mode) {
        case ScrambleMode::Uppercase: return upper;
        case ScrambleMode::Lowercase: return lower;
        case ScrambleMode::Numerals: return digits;
        // An empty custom set falls back to all characters, because the caller takes a remainder
        // by the set's size.
        case ScrambleMode::Custom: return custom.empty() ? all : custom;
        default: return all;
    }
}

}  // namespace

void TextNode::Startup() {
    start = fromSet ? fromValue : (getter ? getter() : std::string());
    if (speedBased) {
        // Characters per second.
        TextWalker w{end, richText};
        // Until now duration held the speed: 20 visible characters at 10 per second become 2
        // seconds. The flag is cleared next so the result is not converted again.
        duration = duration > 0 ? static_cast<double>(w.Count()) / duration : 0;
        speedBased = false;
    }
}

void TextNode::Apply(double position, int /*loop*/, bool yoyoBack) {
    const float e = std::clamp(EasedTime(yoyoBack ? duration - position : position), 0.0f, 1.0f);
    TextWalker target{end, richText};
    const std::size_t total = target.Count();
    // Rounds to whole characters: 5 characters at e = 0.5 show 3. UTF-8 sequences are never split.
    const auto shown = static_cast<std::size_t>(std::lround(e * static_cast<float>(total)));
    scratch.clear();
    for (std::size_t i = 0; i < shown && target.Next(&scratch); ++i) {
    }
    // Also holds for a text with no visible characters, which is then written whole from position
    // 0.
    if (shown >= total) {
        scratch.append(end, target.at, std::string::npos);  // closing tags after the last character
    } else if (scramble != ScrambleMode::None) {
        const std::string& set = ScrambleSet(scramble, scrambleChars);
        for (std::size_t i = shown; i < total; ++i) scratch.push_back(set[random.NextUInt() % set.size()]);
    } else {
        // The rest of the start text, without its tags (they would be cut in half).
        TextWalker rest{start, richText};
        // Skips as many start characters as have been revealed, so the new text types over the
        // old: "abcd" going to "xy" reads "xbcd" halfway. What is left of the old text goes once
        // every target character is shown.
        for (std::size_t i = 0; i < shown && rest.Next(nullptr); ++i) {
        }
        while (rest.Next(&scratch, false)) {
        }
    }
    if (setter) setter(scratch);
}

}  // namespace Engine::detail
