#pragma once
// What every element of one loaded configuration shares: the parsed JSON tree, texts made by
// conversion, and the handle that keeps the configuration alive for script references. Internal.
#include <deque>
#include <memory>
#include <string>

#include <simdjson.h>

namespace GameFramework::ConfigureSystem::detail {

// Typed views of an element whose type the caller has checked (no temporaries left dangling).
inline simdjson::dom::object AsObject(simdjson::dom::element e) {
    simdjson::dom::object o;
    if (e.get(o) != simdjson::SUCCESS) return {};
    return o;
}
inline simdjson::dom::array AsArray(simdjson::dom::element e) {
    simdjson::dom::array a;
    if (e.get(a) != simdjson::SUCCESS) return {};
    return a;
}
template <typename T>
inline T As(simdjson::dom::element e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS) return T{};
    return value;
}

struct CfgDocument {
    simdjson::dom::document json;
    std::deque<std::string> converted;
    std::weak_ptr<void> owner;  // the dictionary that owns this document and every cached element

    // A shared handle to an element owned inside this configuration; null stays null.
    template <typename T>
    std::shared_ptr<T> Share(T* element) const {
        if (!element) return nullptr;
        return std::shared_ptr<T>(owner.lock(), element);
    }
};

}  // namespace GameFramework::ConfigureSystem::detail
