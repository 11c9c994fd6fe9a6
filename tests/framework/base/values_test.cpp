/*
 * Exercises the small value wrappers and conversion helpers of the framework's base layer. The
 * wrapper tests mostly count calls or read the value between steps, because the point is when a
 * value is recomputed, reported or made current. The later tests feed helpers fixed inputs,
 * including null pointers, empty optionals and unregistered enumerators.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/description_helper.h"
#include "framework/base/mixed_value.h"
#include "framework/base/string_extention.h"
#include "framework/base/ternary_bool.h"
#include "framework/base/value_extentions.h"
#include "framework/base/value_holders.h"

using namespace GameFramework::Base;

TEST(TernaryBool, DecidesOnceUntilNotSure) {
    int calls = 0;
    bool answer = false;
    TernaryBool t([&] {
        ++calls;
        return answer;
    });
    EXPECT_TRUE(t.isNotSure());
    // The first read runs the function and stores its answer; the conversion on the next line
    // reuses it, so calls stays at 1.
    EXPECT_FALSE(t.Value());
    EXPECT_FALSE(static_cast<bool>(t));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.isFalse());
    answer = true;
    // The function would now say true, but the stored false holds until NotSure() drops it.
    EXPECT_FALSE(t.Value());
    EXPECT_EQ(calls, 1);
    t.NotSure();
    EXPECT_TRUE(t.Value());
    EXPECT_EQ(calls, 2);
    // False() and True() set the state directly, which is why calls is still 2 at the end.
    t.False();
    EXPECT_FALSE(t.Value());
    t.True();
    EXPECT_TRUE(t.isTrue());
    EXPECT_EQ(calls, 2);
}

TEST(SeriesBool, AndOfNamedFlags) {
    SeriesBool<std::map<std::string, bool>> s(true, {"a", "b"});
    EXPECT_TRUE(s.Value());
    s.False("a");
    EXPECT_FALSE(s.Value());
    s.True("a");  // known flag: re-evaluated
    EXPECT_TRUE(s.Value());
    s.False("b");
    // The flags are now a on, b off, c on, and the result stays false because of b.
    s.True("c");  // new flag: stored, state left as it was
    EXPECT_FALSE(s.Value());
    EXPECT_TRUE(s.Store().at("c"));
    // b is a known flag, so the AND is taken again over a, b and c, all of them on.
    s.True("b");
    EXPECT_TRUE(s.Value());

    SeriesBool<std::map<std::string, bool>> off(false, std::vector<std::string>{"x"});
    EXPECT_FALSE(off.Value());
    off.True("x");
    EXPECT_TRUE(off.Value());

    // A copy decides from its own flags.
    SeriesBool<std::map<std::string, bool>> copy = s;
    // Switching a off and on makes the copy evaluate its flags again; b then goes off in the
    // original alone, so the two results differ.
    copy.False("a");
    copy.True("a");
    s.False("b");
    EXPECT_TRUE(copy.Value());
    EXPECT_FALSE(s.Value());
}

TEST(SensitiveValue, CallsBackOnRealChangesOnly) {
    int changes = 0;
    SensitiveValue<bool> shown([&] { ++changes; });
    // The value starts as false, so this is a change, while the same call repeated on the next
    // line is not.
    shown.SetValue(true);
    shown.SetValue(true);
    EXPECT_EQ(changes, 1);
    shown.SetValue(false);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(shown.Value());
    SensitiveValue<std::string> name("a", nullptr);
    name.SetValue("b");  // no callback: fine
    EXPECT_EQ(static_cast<const std::string&>(name), "b");
}

TEST(CheckNessaryValue, PendingUntilChecked) {
    CheckNessaryValue<int> v(3);
    EXPECT_FALSE(v.needCheck);
    v.SetValue(3, false);
    EXPECT_FALSE(v.needCheck);
    // The second argument forces a pending check even though 3 equals the current value.
    v.SetValue(3, true);
    EXPECT_TRUE(v.needCheck);
    // The new 8 stays pending: reads still give 3 until Check() makes it current and clears
    // needCheck.
    v.SetValue(8, false);
    EXPECT_TRUE(v.needCheck);
    EXPECT_EQ(static_cast<int>(v), 3);
    v.Check();
    EXPECT_FALSE(v.needCheck);
    EXPECT_EQ(static_cast<int>(v), 8);
}

TEST(IncInt, PostIncrements) {
    IncInt i(5);
    // The conversion to int itself advances the counter, so merely reading i twice gives 5 and
    // then 6.
    int a = i, b = i;
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(i.Next(), 7);
    IncInt top(2147483647);
    EXPECT_EQ(top.Next(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so its negation would
    // not be an int literal.
    EXPECT_EQ(top.Next(), -2147483647 - 1);  // wraps, no overflow
}

TEST(MixedValue, HoldsOneTypedValueAndPrintsIt) {
    MixedValue m = MixedValue::New<int>(42);
    EXPECT_EQ(m.GetValue<int>(), 42);
    EXPECT_EQ(m.GetValueType(), typeid(int));
    // The requested type must match the stored one; an int is not converted to float.
    EXPECT_THROW(m.GetValue<float>(), Engine::InvalidCastError);
    m.SetValue<std::string>("hello");
    EXPECT_EQ(m.GetValue<std::string>(), "hello");
    EXPECT_EQ(m.GetValueType(), typeid(std::string));

    struct Case {
        MixedValue value;
        std::string text;
    };
    // A list prints one element per line with commas only between elements, so an empty list still
    // has the line break. A value that was never set prints as empty text.
    const Case cases[] = {
        {MixedValue::New<std::string>("plain"), "plain"},
        {MixedValue::New(std::vector<int>{1, 2, 3}), "[\n1,\n2,\n3]"},
        {MixedValue::New(std::vector<std::string>{}), "[\n]"},
        {MixedValue::New(std::vector<std::string>{"a"}), "[\na]"},
        {MixedValue::New(2.5), "2.5"},
        {MixedValue::New(true), "True"},
        {MixedValue(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);

    // The copy keeps its own string when the original is changed to an int.
    MixedValue copy = m;
    m.SetValue<int>(1);
    EXPECT_EQ(copy.GetValue<std::string>(), "hello");
}

TEST(Conversions, CharsColoursOptionalsTypes) {
    EXPECT_EQ(CharExtention::ToInt('7'), 7);
    EXPECT_EQ(CharExtention::ToInt('0'), 0);
    EXPECT_TRUE(CharExtention::IsASCIINumber('9'));
    EXPECT_FALSE(CharExtention::IsASCIINumber('a'));
    EXPECT_FALSE(CharExtention::IsASCIINumber(U'٣'));  // other digits are not ASCII ones

    EXPECT_EQ(ColorExtention::Grey(0.25f), Engine::Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(ColorExtention::WithAlpha(Engine::Color::Red(), 0.5f), Engine::Color(1, 0, 0, 0.5f));

    EXPECT_TRUE(NullableBoolExtention::HasValueTrue(true));
    EXPECT_FALSE(NullableBoolExtention::HasValueTrue(std::nullopt));
    EXPECT_TRUE(NullableBoolExtention::HasValueFalse(false));
    EXPECT_FALSE(NullableBoolExtention::HasValueFalse(std::nullopt));

    std::string s;
    std::string* none = nullptr;
    // A null pointer, to a string object or to characters, counts as empty just like a zero-length
    // string.
    EXPECT_TRUE(StringExtention::IsNullOrEmpty(none));
    EXPECT_TRUE(StringExtention::IsNullOrEmpty(&s));
    EXPECT_TRUE(StringExtention::IsNullOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(StringExtention::IsNullOrEmpty("x"));

    EXPECT_TRUE(ObjectExtention::IsValueType(3));
    EXPECT_TRUE(ObjectExtention::IsValueType(std::string("x")));
    // Smart pointers and nullptr count as references, while std::string, held by value, counts as
    // a value type.
    EXPECT_TRUE(ObjectExtention::IsReferenceType(std::make_shared<int>(1)));
    EXPECT_TRUE(ObjectExtention::IsReferenceType(nullptr));

    struct Shape {
        virtual ~Shape() = default;
    };
    struct Circle : Shape {};
    EXPECT_TRUE((TypeExtention::IsImplementInterface<Circle, Shape>()));
    // A type counts as implementing itself, but a base does not implement what derives from it.
    EXPECT_TRUE((TypeExtention::IsImplementInterface<Shape, Shape>()));
    EXPECT_FALSE((TypeExtention::IsImplementInterface<Shape, Circle>()));
}

namespace {
enum class Weather { Sunny, Rainy, Windy };
// Shares the number 0 with Weather::Sunny, so a lookup keyed on the number alone would wrongly
// find that text.
enum class Other { Sunny };
}  // namespace

TEST(DescriptionHelper, RegisteredTextsPerEnumeration) {
    DescriptionHelper::SetDescription(Weather::Sunny, "晴");
    DescriptionHelper::SetDescription(Weather::Rainy, "Rain");
    EXPECT_EQ(DescriptionHelper::GetDescription(Weather::Sunny), "晴");
    EXPECT_EQ(DescriptionHelper::GetDescription(Weather::Rainy), "Rain");
    EXPECT_EQ(DescriptionHelper::GetDescription(Weather::Windy), std::nullopt);
    EXPECT_EQ(DescriptionHelper::GetDescription(Other::Sunny), std::nullopt);  // same value, other type
}
