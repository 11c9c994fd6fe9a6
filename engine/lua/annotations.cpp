// Lua language-server annotation files from the class registry, so game teams get completion
// and signature help in their editor for every bound class.
#include <algorithm>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/type_registry.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_registry.h"

namespace Engine::Lua {
namespace {

using Detail::Callable;
using Detail::ClassInfo;
using Detail::Member;
using Detail::MemberKind;

bool IsKeyword(const std::string& s) {
    static const std::set<std::string> words = {"and", "break", "do", "else", "elseif", "end", "false", "for",
                                                "function", "goto", "if", "in", "local", "nil", "not", "or",
                                                "repeat", "return", "then", "true", "until", "while"};
    return words.count(s) > 0;
}

// A parameter named like a keyword, or "self" (taken by methods), gets a trailing underscore.
std::string ParamName(const Detail::Signature& sig, size_t i) {
    std::string n = sig.ParamName(i);
    return IsKeyword(n) || n == "self" ? n + "_" : n;
}

std::string Local(const ClassInfo& cls) {
    std::string n = cls.name;
    std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; }, '_');
    return IsKeyword(n) ? n + "_" : n;
}

std::string FunType(const Callable& c, const std::string& selfType) {
    std::string s = "fun(";
    bool first = true;
    if (!selfType.empty()) {
        s += "self: " + selfType;
        first = false;
    }
    for (size_t i = 0; i < c.sig.params.size(); ++i) {
        if (!first) s += ", ";
        first = false;
        s += ParamName(c.sig, i) + (static_cast<int>(i) >= c.sig.minArgs ? "?" : "") + ": " + c.sig.ParamType(i);
    }
    s += ")";
    if (c.sig.result) s += ": " + c.sig.result();
    return s;
}

const char* KindType(ValueKind kind) {
    switch (kind) {
        case ValueKind::Bool: return "boolean";
        case ValueKind::Int: return "integer";
        case ValueKind::Float: return "number";
        case ValueKind::String: return "string";
        case ValueKind::Vector2: return "CS.Engine.Vector2";
        case ValueKind::Vector3: return "CS.Engine.Vector3";
        case ValueKind::Vector4: return "CS.Engine.Vector4";
        case ValueKind::Quaternion: return "CS.Engine.Quaternion";
        case ValueKind::Color: return "CS.Engine.Color";
        case ValueKind::Object: return "CS.Engine.Object?";
        case ValueKind::List: return "any[]";
        case ValueKind::Null: break;
    }
    return "any";
}

std::string FieldType(const FieldInfo& field) { return field.luaType.empty() ? KindType(field.kind) : field.luaType; }

void WriteFunction(std::string& out, const ClassInfo& cls, const Member& m, bool isStatic) {
    const std::string type = "CS." + cls.fullName;
    const Callable& first = *m.overloads.front();
    for (size_t i = 0; i < first.sig.params.size(); ++i)
        out += fmt::format("---@param {}{} {}\n", ParamName(first.sig, i),
                           static_cast<int>(i) >= first.sig.minArgs ? "?" : "", first.sig.ParamType(i));
    if (first.sig.result) out += fmt::format("---@return {}\n", first.sig.result());
    for (size_t o = 1; o < m.overloads.size(); ++o)
        out += "---@overload " + FunType(*m.overloads[o], isStatic ? "" : type) + "\n";
    std::string params;
    for (size_t i = 0; i < first.sig.params.size(); ++i) params += (i ? ", " : "") + ParamName(first.sig, i);
    out += fmt::format("function {}{}{}({}) end\n\n", Local(cls), isStatic ? "." : ":", m.name, params);
}

std::string ClassText(const ClassInfo& cls) {
    std::string out = "---@meta\n-- Generated from the Lua binding registry; do not edit.\n\n";
    const std::string type = "CS." + cls.fullName;
    if (cls.isEnum) {
        out += "---@enum " + type + "\nlocal " + Local(cls) + " = {\n";
        for (auto& [name, value] : cls.enumerators) out += fmt::format("    {} = {},\n", name, value);
        out += "}\n\n" + type + " = " + Local(cls) + "\n";
        return out;
    }
    out += "---@class " + type;
    for (size_t i = 0; i < cls.bases.size(); ++i) out += (i ? ", " : " : ") + ("CS." + cls.bases[i].base->fullName);
    out += "\n";
    std::set<std::string> shown;
    for (auto* list : {&cls.members, &cls.statics}) {
        for (auto& m : *list) {
            if (m->kind != MemberKind::Property) continue;
            shown.insert(m->name);
            out += fmt::format("---@field {} {}", m->name, m->getter->sig.result ? m->getter->sig.result() : "any");
            std::string notes = m->isStatic ? "static" : "";
            if (!m->setter) notes += notes.empty() ? "read-only" : ", read-only";
            out += notes.empty() ? "\n" : " # " + notes + "\n";
        }
    }
    // Fields described once in the type registry.
    if (const TypeInfo* info = TypeRegistry::Find(cls.fullName)) {
        for (const FieldInfo* f : info->AllFields())
            if (shown.insert(f->name).second) out += fmt::format("---@field {} {}\n", f->name, FieldType(*f));
    }
    // A constructor never gives nil, whatever the C++ factory returns.
    for (auto& c : cls.constructors) {
        std::string overload = FunType(*c, "");
        if (!overload.empty() && overload.back() == '?') overload.pop_back();
        out += "---@overload " + overload + "\n";
    }
    out += "local " + Local(cls) + " = {}\n\n";
    for (auto& m : cls.members)
        if (m->kind == MemberKind::Method) WriteFunction(out, cls, *m, false);
    for (auto& m : cls.statics)
        if (m->kind == MemberKind::Method) WriteFunction(out, cls, *m, true);
    out += type + " = " + Local(cls) + "\n";
    return out;
}

// Component types the registry describes but no binding names: scripts meet them as
// Engine.Component objects carrying these fields. Records: scripts meet them as tables of their
// members (a save record loaded by type name).
std::string RegistryOnlyText(const TypeInfo& info) {
    std::string out = "---@meta\n-- Generated from the engine type registry; do not edit.\n\n";
    if (info.IsRecord()) {
        out += fmt::format("---@class CS.{}\n", info.fullName);
        for (const FieldInfo* f : info.AllFields()) out += fmt::format("---@field {} {}\n", f->name, FieldType(*f));
        return out;
    }
    std::string base = "CS.Engine.Component";
    for (const TypeInfo* b = info.base; b; b = b->base)
        if (Detail::FindClass(b->fullName)) {
            base = "CS." + b->fullName;
            break;
        }
    out += fmt::format("---@class CS.{} : {}\n", info.fullName, base);
    for (auto& f : info.fields) out += fmt::format("---@field {} {}\n", f.name, FieldType(f));
    return out;
}

std::string GlobalsText() {
    std::set<std::string> spaces;
    for (auto& c : Detail::AllClasses()) {
        std::string ns = c->nameSpace;
        while (!ns.empty()) {
            spaces.insert(ns);
            const auto dot = ns.rfind('.');
            ns = dot == std::string::npos ? "" : ns.substr(0, dot);
        }
    }
    std::string out = "---@meta\n-- Generated from the Lua binding registry; do not edit.\n\n";
    out += "---The bound C++ classes, by namespace path: CS.Engine.SceneObject, CS.Game.UISystem.LuaUIContext.\nCS = {}\n";
    for (auto& ns : spaces) out += "CS." + ns + " = {}\n";  // std::set order puts parents first
    out += "\n---The type handle of a bound class, as component lookups take it.\n"
           "---@param class table a class, e.g. CS.Engine.Transform\n"
           "---@return CS.Engine.Lua.Type\n"
           "function typeof(class) end\n\n";
    out += std::string(LuaEnv::kName) + " = {}\n\n"
           "---The engine's object test: true for nil and for a destroyed engine object.\n"
           "---@param object any\n"
           "---@return boolean\n"
           "function " + LuaEnv::kName + ".IsNull(object) end\n";
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) throw IOError("cannot write " + path.string());
}

}  // namespace

namespace {
std::vector<std::pair<std::string, std::string>>& ExtraTexts() {
    static std::vector<std::pair<std::string, std::string>> texts;
    return texts;
}
}  // namespace

void AddAnnotationText(const std::string& fileName, const std::string& text) {
    for (auto& [name, existing] : ExtraTexts())
        if (name == fileName) {
            existing = text;
            return;
        }
    ExtraTexts().emplace_back(fileName, text);
}

std::string AnnotationsFor(const std::string& fullName) {
    if (const ClassInfo* cls = Detail::FindClass(fullName)) return ClassText(*cls);
    throw KeyNotFoundError("no bound class named " + fullName);
}

std::vector<std::filesystem::path> WriteAnnotations(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw IOError("cannot create " + folder.string() + ": " + ec.message());
    std::vector<std::filesystem::path> written;
    auto write = [&](const std::string& name, const std::string& text) {
        written.push_back(folder / name);
        WriteFile(written.back(), text);
    };
    write("CS.lua", GlobalsText());
    for (auto& c : Detail::AllClasses()) write(c->fullName + ".lua", ClassText(*c));
    for (const TypeInfo* info : TypeRegistry::All())
        if (!Detail::FindClass(info->fullName)) write(info->fullName + ".lua", RegistryOnlyText(*info));
    for (const auto& [name, text] : ExtraTexts())
        write(name, "---@meta\n-- Written by the framework with the binding registry; do not edit.\n\n" + text);
    // Files an earlier version wrote for classes that are gone would go on showing them to the
    // editor. Only our own files go: a file the game keeps there is not touched.
    const std::set<std::filesystem::path> current(written.begin(), written.end());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".lua" || current.contains(entry.path())) continue;
        std::ifstream in(entry.path());
        std::string meta, origin;
        std::getline(in, meta);
        std::getline(in, origin);
        in.close();
        if (meta == "---@meta" && (origin.starts_with("-- Generated from the Lua binding registry") ||
                                   origin.starts_with("-- Written by the framework with the binding registry")))
            std::filesystem::remove(entry.path(), ec);
    }
    return written;
}

}  // namespace Engine::Lua
