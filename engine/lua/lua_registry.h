#pragma once
// What the registry tells the rest of the system: the bound classes and their annotations.
#include <filesystem>
#include <string>
#include <vector>

namespace Engine::Lua {

struct BoundClass {
    std::string fullName;  // Game.UISystem.LuaUIContext
    bool generic = false;
    bool isEnum = false;
};

// Every bound class and enumeration, in registration order.
std::vector<BoundClass> BoundClasses();

// Writes Lua language-server annotation files for every bound class into folder (created when
// missing): one "<full name>.lua" per class and "CS.lua" with the namespaces and globals.
// Returns the files written.
std::vector<std::filesystem::path> WriteAnnotations(const std::filesystem::path& folder);

// The annotation text of one class (what WriteAnnotations puts in its file).
std::string AnnotationsFor(const std::string& fullName);

}  // namespace Engine::Lua
