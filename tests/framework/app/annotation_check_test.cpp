// The annotations and the Lua API page tell the truth about the binding: every bound member is in
// its annotation file with its arity, optional parameters and result; singletons and
// constructors are never typed as possibly nil; and every class and member docs/lua-api.md names
// is bound, with the arity it gives. Bindings added anywhere are checked here as they land
// (docs/lua-binding.md, "The annotation check", says how to satisfy it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/core/type_registry.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_registry.h"
#include "framework/app/script_classes.h"

namespace fs = std::filesystem;
namespace Detail = Engine::Lua::Detail;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One function of an annotation file, as an editor reads it.
struct Annotated {
    size_t params = 0, optional = 0, overloads = 0;
    std::string result;  // empty: none
    bool isStatic = false;
};

struct AnnotationFile {
    std::map<std::string, Annotated> functions;
    std::map<std::string, std::string> fields;  // name -> type
    std::vector<std::string> constructors;      // the class's @overload lines before its table
};

AnnotationFile Parse(const std::string& text) {
    AnnotationFile file;
    static const std::regex param(R"(^---@param (\w+)(\??) (.+)$)"), ret(R"(^---@return (.+)$)"),
        overload(R"(^---@overload (.+)$)"), fn(R"(^function \w+([.:])(\w+)\((.*)\) end$)"), field(R"(^---@field (\w+) ([^#]+?)( # .*)?$)");
    Annotated pending;
    bool inClass = false;
    std::istringstream lines(text);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.rfind("---@class ", 0) == 0) inClass = true;
        else if (line.rfind("local ", 0) == 0) inClass = false;
        if (std::regex_match(line, m, param)) {
            ++pending.params;
            if (m[2] == "?") ++pending.optional;
        } else if (std::regex_match(line, m, ret)) {
            pending.result = m[1];
        } else if (std::regex_match(line, m, overload)) {
            if (inClass) file.constructors.push_back(m[1]);
            else ++pending.overloads;
        } else if (std::regex_match(line, m, field)) {
            file.fields[m[1]] = m[2];
        } else if (std::regex_match(line, m, fn)) {
            pending.isStatic = m[1] == ".";
            file.functions[m[2]] = pending;
            pending = {};
        }
    }
    return file;
}

class AnnotationCheck : public ::testing::Test {
protected:
    static inline fs::path dir;
    static void SetUpTestSuite() {
        GameFramework::RegisterScriptClasses();
        dir = fs::temp_directory_path() / ("velmora-annotations-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        Engine::Lua::WriteAnnotations(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // Every class the annotation files declare (the hook tables included), without "CS.".
    static std::set<std::string> AnnotatedClasses() {
        std::set<std::string> names;
        static const std::regex cls(R"(---@class CS\.([\w.]+))");
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string text = ReadAll(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), cls); it != std::sregex_iterator(); ++it) names.insert((*it)[1]);
        }
        return names;
    }
};

}  // namespace

TEST_F(AnnotationCheck, EveryBoundMemberIsAnnotatedWithItsArityOptionalParametersAndResult) {
    size_t checked = 0;
    for (const auto& cls : Detail::AllClasses()) {
        if (cls->isEnum || cls->generic) continue;
        SCOPED_TRACE(cls->fullName);
        const AnnotationFile file = Parse(ReadAll(dir / (cls->fullName + ".lua")));
        for (const auto* list : {&cls->members, &cls->statics}) {
            for (const auto& member : *list) {
                SCOPED_TRACE(member->name);
                if (member->kind == Detail::MemberKind::Property) {
                    ASSERT_TRUE(file.fields.count(member->name));
                    EXPECT_EQ(file.fields.at(member->name), member->getter->sig.result ? member->getter->sig.result() : "any");
                    continue;
                }
                ASSERT_TRUE(file.functions.count(member->name));
                const Annotated& a = file.functions.at(member->name);
                const Detail::Signature& sig = member->overloads.front()->sig;
                EXPECT_EQ(a.isStatic, list == &cls->statics);
                EXPECT_EQ(a.params, sig.params.size());
                EXPECT_EQ(a.optional, sig.params.size() - static_cast<size_t>(sig.minArgs));
                EXPECT_EQ(a.result, sig.result ? sig.result() : "");
                EXPECT_EQ(a.overloads, member->overloads.size() - 1);
                ++checked;
            }
        }
        EXPECT_EQ(file.constructors.size(), cls->constructors.size());
        // A constructor gives an object, never nil.
        for (const auto& c : file.constructors) EXPECT_THAT(c, ::testing::Not(::testing::EndsWith("?"))) << c;
    }
    EXPECT_GT(checked, 200u);
}

// A registry field that a bound base class also binds as a member is out of scripts' reach (the
// base's member wins; a class's own property over its field is its setter). Each such name must
// mean one thing on both sides: these are the reviewed ones, a new one is a field scripts miss.
TEST_F(AnnotationCheck, RegistryFieldsShadowedByBoundMembersAreReviewed) {
    std::set<std::string> shadowed;
    std::function<bool(const Detail::ClassInfo*, const std::string&)> binds = [&](const Detail::ClassInfo* c, const std::string& name) {
        if (c->FindMember(name, false)) return true;
        for (const auto& b : c->bases)
            if (binds(b.base, name)) return true;
        return false;
    };
    for (const Engine::TypeInfo* info : Engine::TypeRegistry::All()) {
        const Detail::ClassInfo* cls = Detail::FindClass(info->fullName);
        if (!cls) continue;
        for (const Engine::FieldInfo& f : info->fields)
            for (const auto& b : cls->bases)
                if (binds(b.base, f.name)) shadowed.insert(info->fullName + "." + f.name);
    }
    // Renderers: sharedMaterial and material show the template's material (DrawnMaterial).
    EXPECT_THAT(shadowed, ::testing::ElementsAre("Engine.ParticleSystem.material", "Engine.SpriteRenderer.material"));
}

// Singletons are there for as long as scripts run: `Instance` typed "X?" makes every use a
// warning in the editor. Bind them with Lua::NotNull.
TEST_F(AnnotationCheck, SingletonsAreNeverTypedAsPossiblyNil) {
    for (const auto& cls : Detail::AllClasses()) {
        for (const auto& member : cls->statics) {
            if (member->name != "Instance" && member->name != "GetInstance") continue;
            SCOPED_TRACE(cls->fullName + "." + member->name);
            const Detail::Callable* c = member->kind == Detail::MemberKind::Property ? member->getter.get() : member->overloads.front().get();
            ASSERT_TRUE(c->sig.result);
            EXPECT_THAT(c->sig.result(), ::testing::Not(::testing::EndsWith("?")));
        }
    }
}

// docs/lua-api.md names only what is bound: each `CS.*` class of its tables exists, and each
// member written as `Name(a, b?)` exists with an overload of that arity.
TEST_F(AnnotationCheck, TheLuaApiPageNamesOnlyBoundClassesAndMembers) {
    const std::string page = ReadAll(fs::path(VELMORA_SOURCE_DIR) / "docs/lua-api.md");
    ASSERT_FALSE(page.empty());
    // By any of a class's script names (an enumeration two namespaces name has one of them as an alias).
    auto find = [](const std::string& fullName) { return Detail::FindClass(fullName); };
    auto known = [&](const std::string& fullName) { return find(fullName) || Engine::TypeRegistry::Find(fullName); };
    // Members of a class and its bases, with the registry's fields.
    std::function<void(const Detail::ClassInfo*, const std::string&, std::vector<const Detail::Member*>&, bool&)> members =
        [&](const Detail::ClassInfo* cls, const std::string& name, std::vector<const Detail::Member*>& out, bool& field) {
            for (const auto* list : {&cls->members, &cls->statics})
                for (const auto& m : *list)
                    if (m->name == name) out.push_back(m.get());
            if (const Engine::TypeInfo* info = Engine::TypeRegistry::Find(cls->fullName))
                for (const Engine::FieldInfo* f : info->AllFields())
                    if (f->name == name) field = true;
            for (const auto& base : cls->bases) members(base.base, name, out, field);
        };
    static const std::regex code(R"(`([^`]+)`)"), call(R"(^(?:static )?([A-Za-z_]\w*)(?:\((.*)\))?$)"), qualified(R"(^CS\.([\w.]+)$)");
    std::istringstream lines(page);
    std::string line;
    size_t classes = 0, calls = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("| `CS.", 0) != 0) continue;  // the tables' class rows
        SCOPED_TRACE(line.substr(0, 80));
        const auto cells = line.find(" | ", 2);
        const std::string head = line.substr(0, cells), body = cells == std::string::npos ? "" : line.substr(cells);
        std::vector<const Detail::ClassInfo*> rowClasses;
        std::vector<const Detail::Callable*> constructors;
        std::string nameSpace;
        for (auto it = std::sregex_iterator(head.begin(), head.end(), code); it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[1];
            std::smatch q;
            if (std::regex_match(name, q, qualified)) {
                name = q[1];
                // `CS.X.Y.Instance`: the row is about class X.Y, reached through a member.
                if (!known(name) && find(name.substr(0, name.rfind('.')))) name = name.substr(0, name.rfind('.'));
                nameSpace = name.substr(0, name.rfind('.'));
            } else if (!nameSpace.empty() && name.find_first_of(" .()") == std::string::npos) {
                name = nameSpace + "." + name;  // `Vector3` after `CS.Engine.Vector2`
            } else {
                continue;
            }
            EXPECT_TRUE(known(name)) << "docs/lua-api.md names CS." << name << ", which is not bound";
            if (const Detail::ClassInfo* cls = find(name)) rowClasses.push_back(cls);
            ++classes;
        }
        if (rowClasses.empty()) continue;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), code); it != std::sregex_iterator(); ++it) {
            const std::string token = (*it)[1];
            std::smatch c;
            if (!std::regex_match(token, c, call) || token.find("...") != std::string::npos || token.find('|') != std::string::npos) continue;
            const std::string name = c[1];
            std::vector<const Detail::Member*> found;
            bool field = false, constructor = false;
            for (const auto* cls : rowClasses) {
                members(cls, name, found, field);
                for (const auto& e : cls->enumerators) field |= e.first == name;
                if (cls->name == name) {  // `Ray(origin, direction)`: the constructor
                    constructor = true;
                    for (const auto& ctor : cls->constructors) constructors.push_back(ctor.get());
                }
            }
            if (constructor) {
                found.push_back(nullptr);
            }
            // A bare name may be a member of a class the row talks about (an event's `AddListener`).
            if (!c[2].matched && found.empty() && !field)
                for (const auto& other : Detail::AllClasses()) members(other.get(), name, found, field);
            if (std::isupper(static_cast<unsigned char>(name[0])) || c[2].matched) {
                EXPECT_TRUE(!found.empty() || field) << "docs/lua-api.md names " << token << ", which the row's classes do not bind";
            }
            if (!c[2].matched || found.empty()) continue;
            // The arity the page gives: n parameters of which k are optional ("b?").
            // Parameters split at the commas outside brackets: `Login(fn(success, userId))` has one.
            std::vector<std::string> args;
            std::string arg;
            int depth = 0;
            for (char ch : std::string(c[2])) {
                depth += ch == '(' || ch == '{' || ch == '[';
                depth -= ch == ')' || ch == '}' || ch == ']';
                if (ch == ',' && depth == 0) {
                    args.push_back(arg);
                    arg.clear();
                } else {
                    arg += ch;
                }
            }
            args.push_back(arg);
            std::erase_if(args, [](const std::string& a) { return a.find_first_not_of(' ') == std::string::npos; });
            size_t optional = 0;
            for (const auto& a : args) optional += !a.empty() && a.find_last_not_of(' ') != std::string::npos && a[a.find_last_not_of(' ')] == '?';
            bool matches = false;
            // Every arity from n - k to n is taken by an overload (one with defaults, or several).
            std::vector<const Detail::Callable*> overloads;
            for (const auto* m : found) {
                if (!m) {
                    overloads.insert(overloads.end(), constructors.begin(), constructors.end());
                    continue;
                }
                for (const auto& o : m->overloads) overloads.push_back(o.get());
            }
            matches = !overloads.empty();
            for (size_t arity = args.size() - optional; arity <= args.size(); ++arity) {
                bool taken = false;
                for (const auto* o : overloads)
                    taken |= static_cast<size_t>(o->sig.minArgs) <= arity && arity <= o->sig.params.size();
                matches &= taken;
            }
            EXPECT_TRUE(matches) << "docs/lua-api.md gives " << token << "; the overloads do not take " << args.size() - optional
                                 << " to " << args.size() << " arguments";
            ++calls;
        }
    }
    EXPECT_GT(classes, 20u);
    EXPECT_GT(calls, 20u);

    // Anywhere on the page (examples included): CS.<namespace>, CS.<class> or CS.<class>.<member>.
    static const std::regex path(R"(CS\.([A-Z]\w*(?:\.[A-Za-z_]\w*)*))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), path); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1];
        std::vector<std::string> parts;
        std::stringstream split(text);
        for (std::string p; std::getline(split, p, '.');) parts.push_back(p);
        std::string prefix;
        const Detail::ClassInfo* cls = nullptr;
        size_t used = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            prefix += (i ? "." : "") + parts[i];
            if (const Detail::ClassInfo* c = find(prefix)) {
                cls = c;
                used = i + 1;
            }
        }
        if (!cls) {
            bool isNamespace = false;
            for (const auto& c : Detail::AllClasses()) isNamespace |= (c->fullName + ".").rfind(text + ".", 0) == 0;
            EXPECT_TRUE(isNamespace || Engine::TypeRegistry::Find(text) || AnnotatedClasses().count(text))
                << "docs/lua-api.md names CS." << text << ", which is not bound";
            continue;
        }
        if (used == parts.size()) continue;
        std::vector<const Detail::Member*> found;
        bool field = false;
        members(cls, parts[used], found, field);
        for (const auto& e : cls->enumerators) field |= e.first == parts[used];
        EXPECT_TRUE(!found.empty() || field) << "docs/lua-api.md names CS." << text << ": " << cls->fullName << " has no member " << parts[used];
    }
}
