#pragma once
// Small value wrappers: change-notifying, pending/confirmed, post-incrementing.
#include <cstdint>
#include <functional>
#include <utility>

namespace GameFramework::Base {

// Calls the callback only when a set really changes the value.
template <typename T>
class SensitiveValue {
public:
    explicit SensitiveValue(std::function<void()> changed = {}) : _changedCallback(std::move(changed)) {}
    SensitiveValue(T value, std::function<void()> changed)
        : _value(std::move(value)), _changedCallback(std::move(changed)) {}

    void SetValue(T newValue) {
        if (newValue == _value) return;
        _value = std::move(newValue);
        if (_changedCallback) _changedCallback();
    }
    const T& Value() const { return _value; }
    operator const T&() const { return _value; }

private:
    T _value{};
    std::function<void()> _changedCallback;
};

// A latest value waiting to be confirmed by Check().
template <typename T>
class CheckNessaryValue {
public:
    explicit CheckNessaryValue(T value = T{}) : checkedValue(value), uncheckedValue(std::move(value)) {}

    void SetValue(T value, bool forceCheck = false) {
        needCheck = forceCheck || !(checkedValue == value);
        uncheckedValue = std::move(value);
    }
    void Check() {
        checkedValue = uncheckedValue;
        needCheck = false;
    }
    operator const T&() const { return checkedValue; }

    T checkedValue;
    T uncheckedValue;
    bool needCheck = false;
};

// Each read returns the current value and then increments it: n, n + 1, n + 2, ...
class IncInt {
public:
    explicit IncInt(int32_t initialValue = 0) : _implVale(initialValue) {}
    int32_t Next() {
        int32_t v = _implVale;
        // Wraps at the top of the range instead of overflowing.
        _implVale = static_cast<int32_t>(static_cast<uint32_t>(_implVale) + 1u);
        return v;
    }
    operator int32_t() { return Next(); }
    // The next value to be returned, without consuming it.
    int32_t Peek() const { return _implVale; }

private:
    int32_t _implVale;
};

}  // namespace GameFramework::Base
