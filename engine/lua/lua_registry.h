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

// Annotations the registry cannot derive (the hook tables scripts hand to ConnectLua): written by
// WriteAnnotations as their own file; a second text for the same file replaces the first.
void AddAnnotationText(const std::string& fileName, const std::string& text);

// The annotation text of one class (what WriteAnnotations puts in its file).
std::string AnnotationsFor(const std::string& fullName);

}  // namespace Engine::Lua
