/*
 * Makes the tween library callable from Lua: BindTween registers, once per process, the enums, the
 * Tween handle with its settings and controls, the Tweens control functions, a colour helper and
 * tween shortcuts on engine components. Most entries are thin lambdas that pick one C++ overload,
 * fill in default arguments and forward the call. Scripts see sequences as plain Tween handles
 * too, turned back into a Sequence when an item is placed. SetTargetOf and FilterOf are a pair:
 * the first stores a script value as a tween's target, the second looks tweens up by the same
 * pointer, so both must derive it alike.
 */
#include "engine/tween/tween_lua.h"

#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/math/html_color.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/ui_shortcuts.h"

namespace Engine::Lua {
namespace {

// Empty tag type: Class<> needs a C++ type to register under, and Engine.Tweens has static
// functions and properties only, so no object of it is created here.
struct TweensApi {};
// The same kind of tag, for the colour text functions in Engine.ColorUtility.
struct ColorUtilityApi {};

// A script names tweens by a number or a string id, or by their target (an engine object, or
// any table or function).
TweenFilter FilterOf(const LuaValue& v) {
    // Nil selects everything, so Tweens.Kill(nil) does the same as Tweens.KillAll(). A script that
    // passes an unset variable as the key therefore reaches every running tween.
    if (v.IsNil()) return TweenFilter::All();
    // Integers are taken before other numbers so that the id stays an exact 64-bit value. Through
    // a double, 9007199254740993 (2^53 + 1) would turn into 9007199254740992 and name another
    // tween.
    if (v.IsInteger()) return TweenFilter::Id(v.As<int64_t>());
    // The test is on the value's actual Lua type and not on whether it converts to a string,
    // because Lua converts numbers to strings as well and a number must stay a numeric id.
    if (v.Type() == LUA_TSTRING) return TweenFilter::Id(v.As<std::string>());
    // Numbers that the integer test did not accept end up here. The cast drops the fraction, so
    // 3.7 names the tweens with id 3.
    if (v.Type() == LUA_TNUMBER) return TweenFilter::Id(static_cast<int64_t>(v.As<double>()));
    // Engine objects are matched by their C++ pointer, the one SetTargetOf hands to
    // SetTarget(Object*). This has to come before the identity fallback, or a tween bound to an
    // object would be looked up by a different key.
    if (v.Is<Object*>()) return TweenFilter::Target(v.As<Object*>());
    // Whatever is left, such as a table or function, is matched by identity and not by content:
    // two tables with equal fields are two different targets.
    return TweenFilter::Target(v.Identity());
}

// Has to test nil and Object* the way FilterOf does and use the same pointers, or a target set
// here could not be found by Tweens.Kill and the other control functions. The returned Tween is a
// copy of the handle that shares the node, so a script can go on chaining settings on it.
Tween SetTargetOf(Tween& t, const LuaValue& v) {
    // The cast chooses the overload: a bare nullptr converts equally well to Object* and to const
    // void*, and the call would be ambiguous.
    if (v.IsNil()) return t.SetTarget(static_cast<const void*>(nullptr));
    // Going through the Object* overload is what lets the tween end quietly when the object is
    // destroyed; as a plain const void* it would be only an address to compare.
    if (v.Is<Object*>()) return t.SetTarget(v.As<Object*>());
    // Kept alive with the tween, so that its address names it.
    return t.SetTarget(std::make_shared<LuaValue>(v), v.Identity());
}

// Turns a Lua list of {time, value} pairs into an ease curve. For example {{0, 0}, {0.5, 1.2}, {1,
// 1}} gives three points, passing 1 at some moment before half time and settling back at the end.
// The points are handed on in list order; nothing here sorts them or checks their times.
EaseCurve CurveOf(const LuaTable& points) {
    std::vector<std::pair<float, float>> p;
    // Lua lists start at 1, and the loop has no upper bound: the first nil entry ends it. A gap in
    // the list therefore cuts off every point after it.
    for (int i = 1;; ++i) {
        LuaTable point = points.Get<LuaTable>(i);
        if (point.IsNil()) break;
        p.emplace_back(point.Get<float>(1), point.Get<float>(2));
    }
    // Covers an empty table and one without list entries, such as {time = 0}, so
    // EaseCurve::Through is not called without points. A single point is passed on.
    if (p.empty()) throw ArgumentError("an ease curve needs points {{time, value}, ...}");
    return EaseCurve::Through(p);
}

// Gives scripts named constants for the enum arguments of the methods bound later, several of
// which also use these values as defaults.
void BindEnums() {
    // Kept in a named variable, unlike the enums below, because its values are added in a loop.
    Enum<Ease> ease("Engine.Ease");
    // The position in this list is the enum value: 0 is Unset, 1 Linear, 2 InSine. An ease added
    // to the C++ enum needs its name at the same position here, or scripts would get a different
    // ease under each name that follows.
    static const char* const kEaseNames[] = {
        "Unset",       "Linear",     "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",
        "InOutQuad",   "InCubic",    "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",  "InOutQuart",
        "InQuint",     "OutQuint",   "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",
        "OutCirc",     "InOutCirc",  "InElastic",  "OutElastic",   "InOutElastic", "InBack",  "OutBack",
        "InOutBack",   "InBounce",   "OutBounce",  "InOutBounce"};
    // Catches a list that is too short or too long: the 32 names here require kLastEase to be 31.
    // It checks the count only, so two swapped names would still compile.
    static_assert(std::size(kEaseNames) == kLastEase + 1);
    // The bound is inclusive because kLastEase is itself a valid ease, InOutBounce.
    for (int i = 0; i <= kLastEase; ++i) ease.Value(kEaseNames[i], static_cast<Ease>(i));
    Enum<LoopType>("Engine.LoopType")
        .Value("Restart", LoopType::Restart)
        .Value("Yoyo", LoopType::Yoyo)
        .Value("Incremental", LoopType::Incremental);
    Enum<UpdateType>("Engine.UpdateType")
        .Value("Normal", UpdateType::Normal)
        .Value("Late", UpdateType::Late)
        .Value("Manual", UpdateType::Manual);
    Enum<ScrambleMode>("Engine.ScrambleMode")
        .Value("None", ScrambleMode::None)
        .Value("All", ScrambleMode::All)
        .Value("Uppercase", ScrambleMode::Uppercase)
        .Value("Lowercase", ScrambleMode::Lowercase)
        .Value("Numerals", ScrambleMode::Numerals)
        .Value("Custom", ScrambleMode::Custom);
    // Used by the Euler angle forms of TweenRotate and TweenLocalRotate, with Fast as their
    // default; the quaternion forms take no mode.
    Enum<Tweening::RotateMode>("Engine.RotateMode")
        .Value("Fast", Tweening::RotateMode::Fast)
        .Value("FastBeyond360", Tweening::RotateMode::FastBeyond360);
}

// Settings and callbacks go through lambdas that return by value: the Tween& from the C++ call
// decays to a copy of the handle, which shares its node, so t:SetDelay(1):SetLoops(2) configures
// one tween. Controls such as Play or Kill are bound directly as member functions and return
// nothing, so a chain ends there, while ChangeEndValue returns its success flag. Defaults are
// repeated in the bindings because C++ default arguments do not carry over to a lambda or a member
// pointer.
void BindTweenClass() {
    // Argument names shared by the To overloads and ToInt, which all take the same four arguments.
    const Names get{"getter", "setter", "endValue", "duration"};
    // The To overloads share one script name and differ in their value type; the getter and setter
    // are plain functions in all of them, so endValue is what tells them apart. A whole number
    // would fit both float and int, which is why the integer form has its own name, ToInt. From
    // and ChangeEndValue likewise have a float form and no int form.
    Class<Tween>("Engine.Tween")
        .ValueType()
        // creation
        .Static("To", [](std::function<float()> g, std::function<void(float)> s, float e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("To", [](std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("To", [](std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("To", [](std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("To", [](std::function<Color()> g, std::function<void(Color)> s, Color e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("To", [](std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("ToInt", [](std::function<int()> g, std::function<void(int)> s, int e, float d) { return Tween::To(g, s, e, d); }, get)
        .Static("ToText",
                [](std::function<std::string()> g, std::function<void(std::string)> s, std::string e, float d, bool rich,
                   ScrambleMode mode, std::string chars) { return Tween::To(g, s, std::move(e), d, rich, mode, std::move(chars)); },
                Defaults(true, ScrambleMode::None, std::string()),
                Names{"getter", "setter", "endValue", "duration", "richText", "scramble", "scrambleChars"})
        .Static("DelayedCall", [](float delay, std::function<void()> fn) { return Tween::DelayedCall(delay, std::move(fn)); },
                Names{"delay", "callback"})
        .Static("Sequence", [] { return static_cast<Tween>(Sequence::Create()); })
        .Static("Jump",
                [](std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 e, float power, int jumps, float d) {
                    // All six arguments are required: for the generic jump neither the power nor
                    // the number of jumps has a default.
                    return Tween::Jump(g, s, e, power, jumps, d);
                },
                Names{"getter", "setter", "endValue", "power", "numJumps", "duration"})
        .Static("Punch",
                [](std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 p, float d, int vibrato, float elasticity) {
                    // The two defaults below fill the last two parameters: Punch(g, s, p, 0.5)
                    // runs with vibrato 10 and elasticity 1.
                    return Tween::Punch(g, s, p, d, vibrato, elasticity);
                },
                Defaults(10, 1.0f), Names{"getter", "setter", "punch", "duration", "vibrato", "elasticity"})
        .Static("Shake",
                [](std::function<Vector3()> g, std::function<void(Vector3)> s, float d, Vector3 strength, int vibrato,
                   float randomness, bool fadeOut, bool ignoreZ) {
                    // The four defaults fill everything after strength, so Shake(g, s, 1, v) makes
                    // 10 moves per second with randomness 90, fades out and leaves z alone.
                    // Duration comes before strength here, the reverse of Punch, where the vector
                    // comes first.
                    return Tween::Shake(g, s, d, strength, vibrato, randomness, fadeOut, ignoreZ);
                },
                Defaults(10, 90.0f, true, true),
                Names{"getter", "setter", "duration", "strength", "vibrato", "randomness", "fadeOut", "ignoreZ"})
        // settings, chainable
        .Method("From", [](Tween& t, float v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, Vector2 v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, Vector3 v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, Vector4 v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, Color v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, Quaternion v, bool rel) { return t.From(v, rel); }, Defaults(false), Names{"startValue", "relative"})
        .Method("From", [](Tween& t, std::string v) { return t.From(std::move(v)); }, Names{"startValue"})
        .Method("SetRelative", [](Tween& t, bool v) { return t.SetRelative(v); }, Defaults(true), Names{"relative"})
        .Method("SetSpeedBased", [](Tween& t, bool v) { return t.SetSpeedBased(v); }, Defaults(true), Names{"speedBased"})
        .Method("SetEase", [](Tween& t, Ease e) { return t.SetEase(e); }, Names{"ease"})
        .Method("SetEase", [](Tween& t, Ease e, float amp, float period) { return t.SetEase(e, amp, period); },
                Defaults(0.0f), Names{"ease", "overshootOrAmplitude", "period"})
        .Method("SetEase", [](Tween& t, LuaFunction f) {
            // The lambda holds its own copy of the Lua function, so the function stays reachable
            // for as long as the ease is in use. It is called with normalised time and must return
            // progress as a number: with x * x, half the time gives a quarter of the way. Each
            // evaluation is a call into Lua, which costs more than a built-in ease or a curve made
            // from points.
            return t.SetEase(std::function<float(float)>([f](float x) { return f.Invoke<float>(x); }));
        }, Names{"curve"})
        .Method("SetEase", [](Tween& t, LuaTable points) { return t.SetEase(CurveOf(points)); }, Names{"points"})
        .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s); }, Names{"seconds"})
        .Method("SetLoops", [](Tween& t, int n, LoopType type) { return t.SetLoops(n, type); }, Defaults(LoopType::Restart),
                Names{"loops", "loopType"})
        .Method("SetUpdate", [](Tween& t, UpdateType type, bool unscaled) { return t.SetUpdate(type, unscaled); },
                Defaults(false), Names{"updateType", "unscaled"})
        .Method("SetUnscaled", [](Tween& t, bool v) { return t.SetUnscaled(v); }, Defaults(true), Names{"unscaled"})
        .Method("SetTimeScale", [](Tween& t, float v) { return t.SetTimeScale(v); }, Names{"scale"})
        .Method("SetAutoKill", [](Tween& t, bool v) { return t.SetAutoKill(v); }, Defaults(true), Names{"autoKill"})
        .Method("SetId", [](Tween& t, int64_t id) { return t.SetId(id); }, Names{"id"})
        .Method("SetId", [](Tween& t, std::string id) { return t.SetId(std::move(id)); }, Names{"id"})
        .Method("SetTarget", [](Tween& t, LuaValue v) { return SetTargetOf(t, v); }, Names{"target"})
        // callbacks
        .Method("OnStart", [](Tween& t, std::function<void()> f) { return t.OnStart(std::move(f)); }, Names{"callback"})
        .Method("OnUpdate", [](Tween& t, std::function<void()> f) { return t.OnUpdate(std::move(f)); }, Names{"callback"})
        .Method("OnStepComplete", [](Tween& t, std::function<void()> f) { return t.OnStepComplete(std::move(f)); }, Names{"callback"})
        .Method("OnComplete", [](Tween& t, std::function<void()> f) { return t.OnComplete(std::move(f)); }, Names{"callback"})
        .Method("OnKill", [](Tween& t, std::function<void()> f) { return t.OnKill(std::move(f)); }, Names{"callback"})
        .Method("OnRewind", [](Tween& t, std::function<void()> f) { return t.OnRewind(std::move(f)); }, Names{"callback"})
        // control
        .Method("Play", &Tween::Play)
        .Method("Pause", &Tween::Pause)
        .Method("TogglePause", &Tween::TogglePause)
        .Method("PlayForward", &Tween::PlayForward)
        .Method("PlayBackwards", &Tween::PlayBackwards)
        .Method("Restart", &Tween::Restart, Defaults(true), Names{"includeDelay"})
        .Method("Rewind", &Tween::Rewind, Defaults(true), Names{"includeDelay"})
        .Method("Complete", &Tween::Complete)
        .Method("Kill", &Tween::Kill, Defaults(false), Names{"complete"})
        .Method("Goto", &Tween::Goto, Defaults(false), Names{"position", "andPlay"})
        .Method("ChangeEndValue", [](Tween& t, float v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, Vector2 v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, Vector3 v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, Vector4 v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, Color v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, Quaternion v, bool snap) { return t.ChangeEndValue(v, snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        .Method("ChangeEndValue", [](Tween& t, std::string v, bool snap) { return t.ChangeEndValue(std::move(v), snap); }, Defaults(false), Names{"endValue", "snapStartValue"})
        // state
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("IsBackwards", &Tween::IsBackwards)
        .Method("Elapsed", &Tween::Elapsed, Defaults(true), Names{"includeLoops"})
        .Method("Duration", &Tween::Duration, Defaults(true), Names{"includeLoops"})
        .Method("CompletedLoops", &Tween::CompletedLoops)
        .Method("Loops", &Tween::Loops)
        // sequences
        .Method("Append", [](Tween& s, const Tween& t) { return static_cast<Tween>(Sequence::Of(s).Append(t)); }, Names{"tween"})
        .Method("Prepend", [](Tween& s, const Tween& t) { return static_cast<Tween>(Sequence::Of(s).Prepend(t)); }, Names{"tween"})
        .Method("Join", [](Tween& s, const Tween& t) { return static_cast<Tween>(Sequence::Of(s).Join(t)); }, Names{"tween"})
        .Method("Insert", [](Tween& s, float at, const Tween& t) { return static_cast<Tween>(Sequence::Of(s).Insert(at, t)); },
                Names{"atPosition", "tween"})
        .Method("AppendInterval", [](Tween& s, float d) { return static_cast<Tween>(Sequence::Of(s).AppendInterval(d)); }, Names{"seconds"})
        .Method("PrependInterval", [](Tween& s, float d) { return static_cast<Tween>(Sequence::Of(s).PrependInterval(d)); }, Names{"seconds"})
        .Method("AppendCallback", [](Tween& s, std::function<void()> f) { return static_cast<Tween>(Sequence::Of(s).AppendCallback(std::move(f))); },
                Names{"callback"})
        .Method("PrependCallback", [](Tween& s, std::function<void()> f) { return static_cast<Tween>(Sequence::Of(s).PrependCallback(std::move(f))); },
                Names{"callback"})
        .Method("InsertCallback", [](Tween& s, float at, std::function<void()> f) {
            // As in the other sequence methods above, Sequence::Of throws ArgumentError when the
            // handle is a single tween, so calling Append or Insert on one is a script error and
            // not a silent no-op. The cast back to Tween loses nothing, since a Sequence adds no
            // fields of its own, and it gives scripts the one handle class they know.
            return static_cast<Tween>(Sequence::Of(s).InsertCallback(at, std::move(f)));
        }, Names{"atPosition", "callback"})
        .ToString([](const Tween& t) {
            // Both times include loops: a 2 second tween with 3 loops, halfway through its first,
            // prints as "Tween(1.000000/6.000000)", and an endless one shows -1.000000 as its
            // duration. The prefix is made a std::string first because two char pointers cannot be
            // joined with +.
            return std::string(t.IsActive() ? "Tween(" : "Tween(killed, ") + std::to_string(t.Elapsed()) + "/" +
                   std::to_string(t.Duration()) + ")";
        });

    // Bulk control by key: each function that takes a key converts it with FilterOf, so a number,
    // string, object, table or function works in all of them, and nil means every tween. The
    // control functions give the script the number of tweens they acted on, and IsTweening a
    // boolean. ActiveCount and PlayingCount have no setter and are read-only, while assigning to
    // TimeScale or one of the Default properties changes the setting for the whole library and not
    // just for the calling script.
    Class<TweensApi>("Engine.Tweens")
        .Static("Kill", [](LuaValue key, bool complete) { return Tweens::Kill(FilterOf(key), complete); }, Defaults(false),
                Names{"targetOrId", "complete"})
        .Static("KillAll", [](bool complete) { return Tweens::Kill(TweenFilter::All(), complete); }, Defaults(false), Names{"complete"})
        .Static("Pause", [](LuaValue key) { return Tweens::Pause(FilterOf(key)); }, Names{"targetOrId"})
        .Static("Play", [](LuaValue key) { return Tweens::Play(FilterOf(key)); }, Names{"targetOrId"})
        .Static("TogglePause", [](LuaValue key) { return Tweens::TogglePause(FilterOf(key)); }, Names{"targetOrId"})
        .Static("PlayForward", [](LuaValue key) { return Tweens::PlayForward(FilterOf(key)); }, Names{"targetOrId"})
        .Static("PlayBackwards", [](LuaValue key) { return Tweens::PlayBackwards(FilterOf(key)); }, Names{"targetOrId"})
        .Static("Restart", [](LuaValue key, bool delay) { return Tweens::Restart(FilterOf(key), delay); }, Defaults(true),
                Names{"targetOrId", "includeDelay"})
        .Static("Rewind", [](LuaValue key, bool delay) { return Tweens::Rewind(FilterOf(key), delay); }, Defaults(true),
                Names{"targetOrId", "includeDelay"})
        .Static("Complete", [](LuaValue key) { return Tweens::Complete(FilterOf(key)); }, Names{"targetOrId"})
        .Static("Goto", [](LuaValue key, float pos, bool play) { return Tweens::Goto(FilterOf(key), pos, play); }, Defaults(false),
                Names{"targetOrId", "position", "andPlay"})
        .Static("IsTweening", [](LuaValue key, bool paused) { return Tweens::IsTweening(FilterOf(key), paused); }, Defaults(false),
                Names{"targetOrId", "alsoPaused"})
        .StaticProperty("ActiveCount", &Tweens::ActiveCount)
        .StaticProperty("PlayingCount", &Tweens::PlayingCount)
        .StaticProperty("TimeScale", &Tweens::TimeScale, &Tweens::SetTimeScale)
        .StaticProperty("DefaultEase", &Tweens::DefaultEase, &Tweens::SetDefaultEase)
        .StaticProperty("DefaultAutoKill", &Tweens::DefaultAutoKill, &Tweens::SetDefaultAutoKill)
        .Static("ManualUpdate", &Tweens::ManualUpdate, Names{"deltaTime", "unscaledDeltaTime"});

    // The two ToHtmlString functions differ in the flag that asks ToHtmlColor for alpha, and both
    // cut off the first character of its result. A script that needs the full form has to put that
    // character back in front.
    Class<ColorUtilityApi>("Engine.ColorUtility")
        .Static("TryParseHtmlString", [](std::string s) { return TryParseHtmlColor(s); }, Names{"html"})
        .Static("ParseHtmlString", [](std::string s) { return ParseHtmlColor(s); }, Names{"html"})
        .Static("ToHtmlStringRGBA", [](Color c) { return ToHtmlColor(c, true).substr(1); }, Names{"color"})
        .Static("ToHtmlStringRGB", [](Color c) { return ToHtmlColor(c, false).substr(1); }, Names{"color"});
}

// Adds the ready-made tweens as methods on the components themselves, so a script needs no getter
// or setter. The unqualified names called in the lambdas, such as Move, Rotate and Fade, are the
// free functions of Tweening, and what they return goes straight back to the script.
void BindShortcuts() {
    using namespace Tweening;
    // Argument names for the shortcuts that take just a target value and a duration.
    const Names to{"to", "duration"};
    // TweenRotate, TweenLocalRotate and TweenScale each have two forms, told apart by the first
    // argument: Euler angles or a quaternion, a vector or a single number. TweenShakePosition
    // defaults ignoreZ to false, so it also shakes z, whereas the generic Tween.Shake defaults it
    // to true; moving a script from one to the other changes the motion unless the argument is
    // given. The rotation and scale shakes have no such argument.
    Class<Transform>("Engine.Transform")
        .Method("TweenMove", [](Transform& t, Vector3 v, float d) { return Move(t, v, d); }, to)
        .Method("TweenMoveX", [](Transform& t, float v, float d) { return MoveX(t, v, d); }, to)
        .Method("TweenMoveY", [](Transform& t, float v, float d) { return MoveY(t, v, d); }, to)
        .Method("TweenMoveZ", [](Transform& t, float v, float d) { return MoveZ(t, v, d); }, to)
        .Method("TweenLocalMove", [](Transform& t, Vector3 v, float d) { return LocalMove(t, v, d); }, to)
        .Method("TweenLocalMoveX", [](Transform& t, float v, float d) { return LocalMoveX(t, v, d); }, to)
        .Method("TweenLocalMoveY", [](Transform& t, float v, float d) { return LocalMoveY(t, v, d); }, to)
        .Method("TweenLocalMoveZ", [](Transform& t, float v, float d) { return LocalMoveZ(t, v, d); }, to)
        .Method("TweenRotate", [](Transform& t, Vector3 v, float d, RotateMode m) { return Rotate(t, v, d, m); },
                Defaults(RotateMode::Fast), Names{"eulerAngles", "duration", "mode"})
        .Method("TweenLocalRotate", [](Transform& t, Vector3 v, float d, RotateMode m) { return LocalRotate(t, v, d, m); },
                Defaults(RotateMode::Fast), Names{"eulerAngles", "duration", "mode"})
        .Method("TweenRotate", [](Transform& t, Quaternion q, float d) { return Rotate(t, q, d); }, to)
        .Method("TweenLocalRotate", [](Transform& t, Quaternion q, float d) { return LocalRotate(t, q, d); }, to)
        .Method("TweenScale", [](Transform& t, Vector3 v, float d) { return Scale(t, v, d); }, to)
        .Method("TweenScale", [](Transform& t, float v, float d) { return Scale(t, v, d); }, to)
        .Method("TweenScaleX", [](Transform& t, float v, float d) { return ScaleX(t, v, d); }, to)
        .Method("TweenScaleY", [](Transform& t, float v, float d) { return ScaleY(t, v, d); }, to)
        .Method("TweenScaleZ", [](Transform& t, float v, float d) { return ScaleZ(t, v, d); }, to)
        .Method("TweenJump", [](Transform& t, Vector3 v, float p, int n, float d) { return Jump(t, v, p, n, d); },
                Names{"to", "power", "numJumps", "duration"})
        .Method("TweenLocalJump", [](Transform& t, Vector3 v, float p, int n, float d) { return LocalJump(t, v, p, n, d); },
                Names{"to", "power", "numJumps", "duration"})
        .Method("TweenPunchPosition", [](Transform& t, Vector3 p, float d, int v, float e) { return PunchPosition(t, p, d, v, e); },
                Defaults(10, 1.0f), Names{"punch", "duration", "vibrato", "elasticity"})
        .Method("TweenPunchRotation", [](Transform& t, Vector3 p, float d, int v, float e) { return PunchRotation(t, p, d, v, e); },
                Defaults(10, 1.0f), Names{"punch", "duration", "vibrato", "elasticity"})
        .Method("TweenPunchScale", [](Transform& t, Vector3 p, float d, int v, float e) { return PunchScale(t, p, d, v, e); },
                Defaults(10, 1.0f), Names{"punch", "duration", "vibrato", "elasticity"})
        .Method("TweenShakePosition",
                [](Transform& t, float d, Vector3 s, int v, float r, bool f, bool z) { return ShakePosition(t, d, s, v, r, f, z); },
                Defaults(10, 90.0f, true, false), Names{"duration", "strength", "vibrato", "randomness", "fadeOut", "ignoreZ"})
        .Method("TweenShakeRotation",
                [](Transform& t, float d, Vector3 s, int v, float r, bool f) { return ShakeRotation(t, d, s, v, r, f); },
                Defaults(10, 90.0f, true), Names{"duration", "strength", "vibrato", "randomness", "fadeOut"})
        .Method("TweenShakeScale",
                [](Transform& t, float d, Vector3 s, int v, float r, bool f) { return ShakeScale(t, d, s, v, r, f); },
                Defaults(10, 90.0f, true), Names{"duration", "strength", "vibrato", "randomness", "fadeOut"});
    // The method takes a plain number for the fade's end value, so fading out over half a second
    // is group:TweenFade(0, 0.5).
    Class<CanvasGroup>("Engine.CanvasGroup")
        .Base<Behaviour>()
        .Method("TweenFade", [](CanvasGroup& g, float v, float d) { return Fade(g, v, d); }, to);
    // TweenAnchorPos and TweenSizeDelta take a Vector2, while the X and Y forms take a single
    // number for their one axis.
    Class<RectTransform>("Engine.RectTransform")
        .Base<Behaviour>()
        .Method("TweenAnchorPos", [](RectTransform& r, Vector2 v, float d) { return AnchorPos(r, v, d); }, to)
        .Method("TweenAnchorPosX", [](RectTransform& r, float v, float d) { return AnchorPosX(r, v, d); }, to)
        .Method("TweenAnchorPosY", [](RectTransform& r, float v, float d) { return AnchorPosY(r, v, d); }, to)
        .Method("TweenSizeDelta", [](RectTransform& r, Vector2 v, float d) { return SizeDelta(r, v, d); }, to);
}

}  // namespace

// Can be called repeatedly, for instance by several modules that each need tweens; calls after the
// first successful one do nothing.
void BindTween() {
    // A function-local static is initialised once, and C++ makes other threads wait while that
    // runs. If one of the steps throws, the variable stays uninitialised and the next call starts
    // again from the first step. The value itself is not needed, hence the cast to void below.
    static const bool done = [] {
        // The order matters to the steps that follow: the engine core comes first, then the enums,
        // so that LoopType, ScrambleMode and RotateMode are registered before the methods that
        // take them as arguments or defaults.
        BindEngineCore();
        BindEnums();
        BindTweenClass();
        BindShortcuts();
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
