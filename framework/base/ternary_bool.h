#pragma once
// A lazily decided boolean, and an AND over named flags built on it.
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>

namespace GameFramework::Base {

enum class TernaryBoolEnum { TRUE = 0, FALSE = 1, NOTSURE = 2 };

class TernaryBool {
public:
    // Asked once whenever the state is undecided and the value is read.
    explicit TernaryBool(std::function<bool()> sureFunc) : _sureFunc(std::move(sureFunc)) {}

    void True() { _implVale = TernaryBoolEnum::TRUE; }
    void False() { _implVale = TernaryBoolEnum::FALSE; }
    void NotSure() { _implVale = TernaryBoolEnum::NOTSURE; }
    bool isTrue() const { return _implVale == TernaryBoolEnum::TRUE; }
    bool isFalse() const { return _implVale == TernaryBoolEnum::FALSE; }
    bool isNotSure() const { return _implVale == TernaryBoolEnum::NOTSURE; }
    TernaryBoolEnum State() const { return _implVale; }

    bool Value() const {
        if (_implVale == TernaryBoolEnum::NOTSURE)
            _implVale = _sureFunc && _sureFunc() ? TernaryBoolEnum::TRUE : TernaryBoolEnum::FALSE;
        return _implVale == TernaryBoolEnum::TRUE;
    }
    explicit operator bool() const { return Value(); }

private:
    mutable TernaryBoolEnum _implVale = TernaryBoolEnum::NOTSURE;
    std::function<bool()> _sureFunc;
};

// True when every flag in the store is true. TStore maps TKey to bool.
template <typename TStore = std::unordered_map<int, bool>, typename TKey = typename TStore::key_type>
class SeriesBool {
public:
    explicit SeriesBool(bool defaultValue, std::initializer_list<TKey> keys = {}) {
        for (const TKey& k : keys) _store[k] = defaultValue;
        if (defaultValue)
            ternaryBool.True();
        else
            ternaryBool.False();
    }
    template <typename Keys>
    SeriesBool(bool defaultValue, const Keys& keys) : SeriesBool(defaultValue) {
        for (const auto& k : keys) _store[k] = defaultValue;
    }
    // The decider reads this object's store, so copies rebind it to their own.
    SeriesBool(const SeriesBool& o) : _store(o._store) { CopyState(o); }
    SeriesBool& operator=(const SeriesBool& o) {
        _store = o._store;
        CopyState(o);
        return *this;
    }

    // A new flag is stored as true without touching the state; an existing one makes the
    // state undecided (unless it is already true).
    void True(const TKey& flag) {
        auto it = _store.find(flag);
        if (it == _store.end()) {
            _store.emplace(flag, true);
            return;
        }
        it->second = true;
        if (!ternaryBool.isTrue()) ternaryBool.NotSure();
    }
    void False(const TKey& flag) {
        _store[flag] = false;
        ternaryBool.False();
    }

    bool Value() const { return ternaryBool.Value(); }
    explicit operator bool() const { return Value(); }
    const TStore& Store() const { return _store; }

private:
    bool AllTrue() const {
        for (const auto& [key, flag] : _store)
            if (!flag) return false;
        return true;
    }
    void CopyState(const SeriesBool& o) {
        switch (o.ternaryBool.State()) {
            case TernaryBoolEnum::TRUE: ternaryBool.True(); break;
            case TernaryBoolEnum::FALSE: ternaryBool.False(); break;
            case TernaryBoolEnum::NOTSURE: ternaryBool.NotSure(); break;
        }
    }

    TStore _store{};
    TernaryBool ternaryBool{[this] { return AllTrue(); }};
};

}  // namespace GameFramework::Base
