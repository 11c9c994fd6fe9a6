/*
 * A callable's signature is split at compile time into self, parameters and result, and MakeMethod
 * or MakeStatic packs it with the defaults into an FnCallable behind the Callable interface. Score
 * tells whether the values on the Lua stack fit, and Call does the work, repeating the count check
 * itself. Call turns each argument into a Holder, keeps the holders alive across the C++ call and
 * pushes the result before they go. Neither method changes a member, so one overload can be
 * entered again while it is still running.
 */
#pragma once
// Turns C++ callables into overloads the scripts can call: argument fetching with defaults,
// self checks, result pushing and argument scoring for overload choice.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/detail/convert.h"

namespace Engine::Lua::Detail {

// ---- callable traits: the plain signature of function pointers, member pointers and lambdas
template <typename F> struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <typename R, typename... A> struct FnTraits<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    using Class = void;
};
// Since C++17 noexcept is part of a function's type, so without this specialisation a noexcept
// function would fall to the primary template, which looks for an operator() it doesn't have.
template <typename R, typename... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
// These also serve lambdas, through the primary template. For a lambda, Class is then the closure
// type and isMemberPointer is inherited as true, so code that must tell a real member pointer from
// a lambda has to test F itself, as the MemberPointer concept does.
#define VELMORA_LUA_MEMBER_TRAITS(QUAL)                                              \
    template <typename R, typename C, typename... A> struct FnTraits<R (C::*)(A...) QUAL> { \
        using Result = R;                                                           \
        using Args = std::tuple<A...>;                                              \
        using Class = C;                                                            \
        static constexpr bool isMemberPointer = true;                               \
    };
VELMORA_LUA_MEMBER_TRAITS()
VELMORA_LUA_MEMBER_TRAITS(const)
VELMORA_LUA_MEMBER_TRAITS(noexcept)
VELMORA_LUA_MEMBER_TRAITS(const noexcept)
#undef VELMORA_LUA_MEMBER_TRAITS

template <typename F>
concept MemberPointer = std::is_member_function_pointer_v<F>;

// Marks Convert specialisations that carry bound classes.
template <typename T>
concept BoundClassType = std::is_class_v<T> && requires { typename Convert<T>::BoundClassTag; };

// ---- argument holders: what a parameter keeps between conversion and the call
template <typename A>
struct Holder {
    using G = decltype(Convert<Bare<A>>::Get(nullptr, 0));
    using Stored = std::conditional_t<std::is_reference_v<G>, std::remove_reference_t<G>*, G>;
    // A pointer if the converter returns a reference, otherwise the converted value itself. A
    // parameter such as const std::string& whose converter returns by value thus refers to this
    // member and is valid only while the holder lives.
    Stored v;

    static Holder From(lua_State* L, int idx) {
        if constexpr (std::is_reference_v<G>) return Holder{&Convert<Bare<A>>::Get(L, idx)};
        else return Holder{Convert<Bare<A>>::Get(L, idx)};
    }
    template <typename D>
    static Holder FromDefault(const D& d) {
        // The pointer leads into the callable's own defaults, which outlive the call. const_cast
        // can change nothing but constness, so a default of another type than the parameter's
        // fails to compile here instead of being converted.
        if constexpr (std::is_reference_v<G>) return Holder{const_cast<Stored>(&d)};
        else return Holder{Stored(d)};
    }
    // Call it once per holder: the last branch moves the value out. A by-value parameter whose
    // converter returns a reference is copied from the referred object instead, which leaves the
    // script's object intact.
    decltype(auto) Take() {
        if constexpr (std::is_reference_v<G>) return static_cast<A>(*v);
        else if constexpr (std::is_reference_v<A>) return static_cast<A>(v);
        else return std::move(v);
    }
};

// ---- results
template <typename R>
void PushResult(lua_State* L, R&& r) {
    using B = Bare<R>;
    // R is the callable's declared result type, so a returned T& is still seen as a reference
    // here. A class that isn't a value class goes to Lua by address, keeping the object's
    // identity; the const_cast means that constness is not carried over to the script.
    if constexpr (std::is_lvalue_reference_v<R> && BoundClassType<B>) {
        const ClassInfo* cls = ClassSlot<B>();
        if (cls && cls->isValue) Convert<B>::Push(L, r);
        else PushPointer(L, const_cast<B*>(&r));
    } else {
        Convert<B>::Push(L, r);
    }
}

template <typename T>
TypeNameFn NameOf() {
    // The plus turns the captureless lambda into a plain function pointer. Name() runs when that
    // pointer is called, not when the overload is built.
    return +[]() { return Convert<Bare<T>>::Name(); };
}

template <typename Tuple> struct TupleNames;
template <typename... A> struct TupleNames<std::tuple<A...>> {
    static std::vector<TypeNameFn> Get() { return {NameOf<A>()...}; }
};

// Removes the first Skip types, one per recursion: tuple<T&, int, float> with Skip 1 gives
// tuple<int, float>. The requires clause keeps the recursive form from competing with the one that
// ends at 0.
template <typename Tuple, size_t Skip> struct DropFront;
template <typename... A> struct DropFront<std::tuple<A...>, 0> { using type = std::tuple<A...>; };
template <typename H, typename... A, size_t Skip>
    requires(Skip > 0)
struct DropFront<std::tuple<H, A...>, Skip> { using type = typename DropFront<std::tuple<A...>, Skip - 1>::type; };

// An overload: Self is the bound class for methods (void for statics); Params are the
// script-visible parameters; Defs the defaults of the trailing parameters.
template <typename F, typename Self, typename R, typename Params, typename Defs>
class FnCallable;

template <typename F, typename Self, typename R, typename... A, typename Defs>
class FnCallable<F, Self, R, std::tuple<A...>, Defs> final : public Callable {
public:
    static constexpr int N = static_cast<int>(sizeof...(A));
    // Defaults belong to the last D of the N parameters. With N = 3 and D = 1, calls with two or
    // three arguments are accepted.
    static constexpr int D = static_cast<int>(std::tuple_size_v<Defs>);
    static_assert(D <= N, "more defaults than parameters");

    FnCallable(F fn, Defs defs, std::vector<std::string> names) : fn_(std::move(fn)), defs_(std::move(defs)) {
        isMethod = !std::is_void_v<Self>;
        sig.params = {NameOf<A>()...};
        sig.names = std::move(names);
        // For a void callable sig.result stays as it was initialised, since there is no type to
        // name.
        if constexpr (!std::is_void_v<R>) sig.result = NameOf<R>();
        sig.minArgs = N - D;
    }

    int Call(lua_State* L) const override {
        // Stack slot 1 holds self for methods, so their arguments start at 2. With four values on
        // the stack a method has 4 - 2 + 1 = 3 arguments. A method called with an empty stack gets
        // -1, which fails the count test even when it takes no parameters.
        const int base = isMethod ? 2 : 1;
        const int nargs = lua_gettop(L) - base + 1;
        [[maybe_unused]] Self* self = nullptr;
        if constexpr (!std::is_void_v<Self>) self = static_cast<Self*>(CheckObject(L, 1, ClassOf<Self>(), false));
        if (nargs < N - D || nargs > N) throw ArgCountError(CountMessage(nargs));
        return CallWith(L, self, base, nargs, std::index_sequence_for<A...>{});
    }

    // Returns -1 if the overload can't take these arguments, otherwise the sum of the argument
    // scores. A call without arguments that fits scores 0, so 0 must not be read as a refusal.
    // Self is not looked at here, only in Call.
    int Score(lua_State* L) const override {
        const int base = isMethod ? 2 : 1;
        const int nargs = lua_gettop(L) - base + 1;
        if (nargs < N - D || nargs > N) return -1;
        return ScoreWith(L, base, nargs, std::index_sequence_for<A...>{});
    }

private:
    std::string CountMessage(int nargs) const {
        // With N = 3, D = 1 and one argument passed this reads "expected 2 to 3 arguments, got 1".
        std::string want = D ? std::to_string(N - D) + " to " + std::to_string(N) : std::to_string(N);
        return "expected " + want + " argument" + (N == 1 && !D ? "" : "s") + ", got " + std::to_string(nargs);
    }

    template <size_t I>
    auto Fetch(lua_State* L, int base, int nargs) const {
        using P = std::tuple_element_t<I, std::tuple<A...>>;
        // An explicit nil counts as a missing argument for a parameter with a default, so a script
        // can skip one in the middle. With N = 3 and D = 2, parameter 1 takes default 1 - (3 - 2)
        // = 0. For parameters without a default, nil goes to the converter.
        if constexpr (static_cast<int>(I) >= N - D) {
            if (static_cast<int>(I) >= nargs || lua_isnil(L, base + static_cast<int>(I)))
                return Holder<P>::FromDefault(std::get<I - (N - D)>(defs_));
        }
        return Holder<P>::From(L, base + static_cast<int>(I));
    }

    template <size_t... I>
    int ScoreWith(lua_State* L, [[maybe_unused]] int base, [[maybe_unused]] int nargs, std::index_sequence<I...>) const {
        int total = 0;
        bool ok = true;
        [[maybe_unused]] auto one = [&](int i, int s) {
            if (i >= nargs) return;
            // Mirrors Fetch: nil in a defaulted position is acceptable even if the converter
            // rejects it, and earns the token score 1. Without this, Score would refuse calls that
            // Call can carry out.
            if (s == 0 && i >= N - D && lua_isnil(L, base + i)) s = 1;
            if (s == 0) ok = false;
            total += s;
        };
        (one(static_cast<int>(I), static_cast<int>(I) < nargs
                                      ? Convert<Bare<A>>::Score(L, base + static_cast<int>(I))
                                      : 0),
         ...);
        return ok ? total : -1;
    }

    template <size_t... I>
    int CallWith(lua_State* L, [[maybe_unused]] Self* self, [[maybe_unused]] int base, [[maybe_unused]] int nargs,
                 std::index_sequence<I...>) const {
        // The braces guarantee conversion from left to right, so the first bad argument is the one
        // reported. The tuple must outlive the PushResult below, because the callable may return a
        // reference to one of its own arguments.
        std::tuple<Holder<A>...> args{Fetch<I>(L, base, nargs)...};
        (void)args;
        // decltype(auto) preserves a reference result; plain auto would copy the object and
        // PushResult would then see a temporary.
        auto invoke = [&]() -> decltype(auto) {
            if constexpr (std::is_void_v<Self>) return std::invoke(fn_, std::get<I>(args).Take()...);
            else if constexpr (MemberPointer<F>) return std::invoke(fn_, self, std::get<I>(args).Take()...);
            else return std::invoke(fn_, SelfArg(self), std::get<I>(args).Take()...);
        };
        if constexpr (std::is_void_v<R>) {
            invoke();
            return 0;
        } else {
            PushResult<R>(L, invoke());
            return 1;
        }
    }

    // Lambdas bound as methods take self as T&, const T& or T*.
    static decltype(auto) SelfArg(Self* self) {
        using First = std::tuple_element_t<0, typename FnTraits<F>::Args>;
        if constexpr (std::is_pointer_v<First>) return self;
        else return (*self);
    }

    // Call is const, so this is invoked as a const object: a lambda marked mutable won't compile
    // as an overload.
    F fn_;
    Defs defs_;
};

// Self is named by the caller and may be derived from the class that declares the member function;
// std::invoke converts the pointer. A non-member callable must take self first, and that parameter
// is dropped from the script's view: (T&, int) is called from Lua with one int.
template <typename Self, typename F, typename Defs>
std::unique_ptr<Callable> MakeMethod(F fn, Defs defs, std::vector<std::string> names) {
    using T = FnTraits<F>;
    using R = typename T::Result;
    if constexpr (MemberPointer<F>) {
        return std::make_unique<FnCallable<F, Self, R, typename T::Args, Defs>>(std::move(fn), std::move(defs),
                                                                              std::move(names));
    } else {
        using Params = typename DropFront<typename T::Args, 1>::type;
        return std::make_unique<FnCallable<F, Self, R, Params, Defs>>(std::move(fn), std::move(defs),
                                                                      std::move(names));
    }
}

// The void Self makes the arguments start at stack slot 1 and leaves out the self check.
template <typename F, typename Defs>
std::unique_ptr<Callable> MakeStatic(F fn, Defs defs, std::vector<std::string> names) {
    using T = FnTraits<std::decay_t<F>>;
    using D = std::decay_t<F>;
    return std::make_unique<FnCallable<D, void, typename T::Result, typename T::Args, Defs>>(
        std::move(fn), std::move(defs), std::move(names));
}

}  // namespace Engine::Lua::Detail
