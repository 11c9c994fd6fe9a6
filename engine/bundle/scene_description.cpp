/*
 * Turns JSON descriptions into objects, for templates and for scenes. Parse yields the JSON tree,
 * Builder::Create walks it recursively, making objects and components while recording ids and the
 * places of field values, and Builder::ApplyFields then converts and sets those values. The passes
 * must run in that order with the JSON tree alive through both, because the recorded places are
 * pointers into it. DecodeTemplate builds into a private scene that the template owns;
 * SceneAsset::BuildInto builds into the caller's scene. TakeReferences finally hands over the
 * assets the fields point at, for the template or scene asset to hold.
 */
#include "engine/bundle/scene_description.h"

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

// Asset references: {"$ref": {"bundle": b, "asset": a, "type": t}}; the template's own bundle
// or any loaded one.
using AssetResolver = std::function<std::shared_ptr<Asset>(const std::string& bundle, const std::string& asset, uint32_t tag)>;

// One instance serves one description: ids, pending fields and the failure prefix are shared by
// its roots, so a field under one root can refer to an id under another.
class Builder {
public:
    static constexpr int kMaxDepth = 256;
    Builder(AssetResolver resolver, std::string what) : m_resolve(std::move(resolver)), m_what(std::move(what)) {}

    // Creates one described object (and its subtree) as a root of `scene` or under `parent`.
    SceneObject* Create(const Json& d, Scene* scene, Transform* parent, int depth = 0) {
        // The top object has depth 0, so one nested 256 levels below it is still built and the
        // next level fails. This bounds the recursion on deep input.
        if (depth > kMaxDepth) Fail("objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
        if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) Fail("every object needs a string \"name\"");
        // A non-null parent wins and `scene` is not read, which is why the recursive call for
        // children can pass a null scene.
        SceneObject* o = parent ? SceneObject::Create(d["name"].get<std::string>(), parent)
                                : SceneObject::CreateIn(*scene, d["name"].get<std::string>());
        if (d.contains("id")) Remember(d["id"], o);
        static const Json kNone = Json::array();
        // Both arms are const Json lvalues, so this binds to the tree itself and not to a copy.
        // The field pointers stored in m_pending below rely on that.
        const Json& components = d.contains("components") ? d["components"] : kNone;
        if (!components.is_array()) Fail("\"components\" must be an array");
        for (const auto& c : components) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) Fail("every component needs a string \"type\"");
            const std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            if (!type) Fail("unknown component type " + typeName);
            // A Transform entry addresses the one the object already has, to give it an id or
            // fields, and adds no second one.
            Component* component = type->IsA(Transform::StaticType()) ? o->GetTransform() : nullptr;
            if (!component) {
                if (!type->factory) Fail("component type " + typeName + " cannot be created");
                component = o->AddComponent(*type);
            }
            if (c.contains("id")) Remember(c["id"], component);
            // Only Behaviours carry this flag; on other components a false \"enabled\" changes
            // nothing.
            if (c.contains("enabled") && !c.value("enabled", true))
                if (auto* b = dynamic_cast<Behaviour*>(component)) b->SetEnabled(false);
            if (c.contains("fields")) m_pending.push_back({component, &c["fields"]});
        }
        const Json& children = d.contains("children") ? d["children"] : kNone;
        if (!children.is_array()) Fail("\"children\" must be an array");
        for (const auto& child : children) Create(child, nullptr, o->GetTransform(), depth + 1);
        // A string is looked up by name; a number must be an integer in range, so 5 is accepted
        // while 5.0 and 32 fail.
        if (d.contains("layer")) {
            const Json& layer = d["layer"];
            if (layer.is_string()) {
                const int named = Layers::NameToLayer(layer.get<std::string>());
                if (named < 0) Fail("unknown layer \"" + layer.get<std::string>() + "\"");
                o->SetLayer(named);
            } else {
                if (!layer.is_number_integer() || layer.get<int64_t>() < 0 || layer.get<int64_t>() > 31)
                    Fail("\"layer\" must be an integer from 0 to 31 or a layer name");
                o->SetLayer(layer.get<int>());
            }
        }
        // Inactive last, so the subtree is complete when the flag is read.
        if (d.contains("active")) {
            if (!d["active"].is_boolean()) Fail("\"active\" must be true or false");
            if (!d["active"].get<bool>()) o->SetActive(false);
        }
        return o;
    }

    // Field values, once every object exists so that "$id" references resolve.
    void ApplyFields() {
        // Json objects keep their keys sorted, so a component's fields are set in key order and
        // not in the order written. A setter that depends on another field has to cope with that.
        for (auto& [component, fields] : m_pending) {
            if (!fields->is_object()) Fail("\"fields\" must be an object");
            for (const auto& [name, value] : fields->items()) {
                const FieldInfo* field = component->GetType().FindField(name);
                if (!field) Fail("component " + component->GetType().fullName + " has no field " + name);
                field->set(*component, ToValue(*field, value));
            }
        }
        m_pending.clear();
    }

    std::vector<std::shared_ptr<Asset>> TakeReferences() { return std::move(m_references); }

private:
    // Being noreturn lets value-returning functions end in a Fail call, as Scalar and ObjectValue
    // do.
    [[noreturn]] void Fail(const std::string& reason) const { throw FormatError(m_what + ": " + reason); }

    // Objects and components share one id space: an object with id 1 and a component with id 1 in
    // the same description fail.
    void Remember(const Json& id, Object* o) {
        if (!id.is_number_integer()) Fail("\"id\" must be an integer");
        if (!m_ids.emplace(id.get<int64_t>(), o).second) Fail("id " + id.dump() + " is used twice");
    }

    // `min` and `max` differ only for Color, which takes 3 or 4 numbers. Callers index the result
    // directly, relying on at least `min` entries.
    std::vector<float> Numbers(const Json& v, size_t min, size_t max, const std::string& field) const {
        if (!v.is_array() || v.size() < min || v.size() > max) Fail("field " + field + " needs " + std::to_string(max) + " numbers");
        std::vector<float> out;
        for (const auto& x : v) {
            if (!x.is_number()) Fail("field " + field + " needs numbers");
            out.push_back(x.get<float>());
        }
        return out;
    }

    // No element kind is consulted, so the JSON spelling decides: 3 becomes an integer and 3.0 a
    // double. The integer test must precede is_number, which holds for both.
    Value Scalar(const Json& v, const std::string& field) const {
        if (v.is_null()) return Value();
        if (v.is_boolean()) return Value(v.get<bool>());
        if (v.is_number_integer()) return Value(v.get<int64_t>());
        if (v.is_number()) return Value(v.get<double>());
        if (v.is_string()) return Value(v.get<std::string>());
        Fail("field " + field + ": list elements must be plain values");
    }

    Value ToValue(const FieldInfo& f, const Json& v) {
        // Null is accepted for every kind, ahead of the type checks, and reaches the setter as an
        // empty Value.
        if (v.is_null()) return Value();
        switch (f.kind) {
            case ValueKind::Bool:
                if (!v.is_boolean()) Fail("field " + f.name + " needs true or false");
                return Value(v.get<bool>());
            case ValueKind::Int:
                // 2.0 is refused here, whereas a Float field takes 2 as well as 2.0.
                if (!v.is_number_integer()) Fail("field " + f.name + " needs an integer");
                return Value(v.get<int64_t>());
            case ValueKind::Float:
                if (!v.is_number()) Fail("field " + f.name + " needs a number");
                return Value(v.get<double>());
            case ValueKind::String:
                if (!v.is_string()) Fail("field " + f.name + " needs a string");
                return Value(v.get<std::string>());
            case ValueKind::Vector2: {
                auto n = Numbers(v, 2, 2, f.name);
                return Value(Vector2(n[0], n[1]));
            }
            case ValueKind::Vector3: {
                auto n = Numbers(v, 3, 3, f.name);
                return Value(Vector3(n[0], n[1], n[2]));
            }
            case ValueKind::Vector4: {
                auto n = Numbers(v, 4, 4, f.name);
                return Value(Vector4(n[0], n[1], n[2], n[3]));
            }
            case ValueKind::Quaternion: {
                auto n = Numbers(v, 4, 4, f.name);
                return Value(Quaternion(n[0], n[1], n[2], n[3]));
            }
            case ValueKind::Color: {
                auto n = Numbers(v, 3, 4, f.name);
                // Alpha is optional: [1, 0, 0] gets alpha 1.
                return Value(Color(n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f));
            }
            case ValueKind::Object: return ObjectValue(f, v);
            case ValueKind::List: {
                if (!v.is_array()) Fail("field " + f.name + " needs a list");
                ValueList list;
                for (const auto& x : v) list.push_back(x.is_object() ? ObjectValue(f, x) : Scalar(x, f.name));
                return Value(std::move(list));
            }
            case ValueKind::Null: return Value();
        }
        return Value();
    }

    Value ObjectValue(const FieldInfo& f, const Json& v) {
        if (v.is_object() && v.contains("$id")) {
            auto it = v["$id"].is_number_integer() ? m_ids.find(v["$id"].get<int64_t>()) : m_ids.end();
            if (it == m_ids.end()) Fail("field " + f.name + " refers to id " + v["$id"].dump() + ", which is not in the description");
            return Value(Ref<Object>(it->second));
        }
        if (v.is_object() && v.contains("$ref") && v["$ref"].is_object()) {
            const Json& r = v["$ref"];
            const std::string bundle = r.value("bundle", std::string());
            const std::string asset = r.value("asset", std::string());
            const std::string typeName = r.value("type", std::string());
            uint32_t tag = 0;
            if (!typeName.empty()) {
                const AssetTypeInfo* type = AssetTypes::FindByName(typeName);
                if (!type) Fail("field " + f.name + ": unknown asset type " + typeName);
                tag = type->tag;
            }
            auto found = m_resolve(bundle, asset, tag);
            if (!found) Fail("field " + f.name + ": asset " + asset + " of bundle " + bundle + " is not loaded");
            // The value is built from a bare pointer, so the shared_ptr is collected here for the
            // template or scene asset to own. An asset used by two fields is listed twice.
            m_references.push_back(found);
            return Value(Ref<Object>(found.get()));
        }
        Fail("field " + f.name + " needs {\"$id\": n}, {\"$ref\": {...}} or null");
    }

    AssetResolver m_resolve;
    std::string m_what;
    std::map<int64_t, Object*> m_ids;
    std::vector<std::pair<Component*, const Json*>> m_pending;
    std::vector<std::shared_ptr<Asset>> m_references;
};

// Library exceptions become FormatError carrying the description's name. Empty input counts as a
// parse error too.
Json Parse(const std::string& what, const uint8_t* data, size_t size) {
    try {
        return Json::parse(data, data + size);
    } catch (const Json::exception& e) {
        throw FormatError(what + ": " + e.what());
    }
}

// `own` is the bundle being decoded, or null for a scene. An empty bundle name or the bundle's own
// name goes straight to `own`; other names are looked up among the loaded bundles, and a miss
// yields null, which ObjectValue reports. The pointer is captured bare, so the resolver must not
// outlive the bundle.
AssetResolver ResolverFor(AssetBundle* own) {
    return [own](const std::string& bundle, const std::string& asset, uint32_t tag) -> std::shared_ptr<Asset> {
        if (own && (bundle.empty() || bundle == own->GetName())) return own->LoadAsset(asset, tag);
        auto loaded = AssetBundle::FindLoaded(bundle);
        return loaded ? loaded->LoadAsset(asset, tag) : nullptr;
    };
}

// One object at the top, or {"objects": [...]} of which the first is the root.
const Json& RootOf(const Json& j, const std::string& what) {
    if (j.is_object() && j.contains("objects")) {
        if (!j["objects"].is_array() || j["objects"].size() != 1) throw FormatError(what + ": a template has exactly one root object");
        return j["objects"][0];
    }
    return j;
}

std::shared_ptr<Asset> DecodeTemplate(AssetDecodeContext& ctx) {
    const std::string what = "template " + ctx.name;
    const Json j = Parse(what, ctx.bytes.data(), ctx.bytes.size());
    auto scene = std::make_unique<Scene>("Template " + ctx.name);
    Builder builder(ResolverFor(&ctx.bundle), what);
    builder.Create(RootOf(j, what), scene.get(), nullptr);
    builder.ApplyFields();
    return std::make_shared<SceneObjectTemplate>(ctx.name, std::move(scene), builder.TakeReferences());
}

}  // namespace

SceneObjectTemplate::SceneObjectTemplate(std::string name, std::unique_ptr<Scene> scene, std::vector<std::shared_ptr<Asset>> references)
    : Asset(std::move(name), kTypeTag), m_scene(std::move(scene)), m_references(std::move(references)) {}

// Defined here, where Scene is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
SceneObjectTemplate::~SceneObjectTemplate() = default;

SceneObject* SceneObjectTemplate::GetRoot() const {
    if (!m_scene) return nullptr;
    auto roots = m_scene->RootObjects();
    return roots.empty() ? nullptr : roots.front();
}

void SceneObjectTemplate::OnRelease() {
    // The scene goes first, since its objects' fields point at the assets released next. GetRoot
    // returns null from here on.
    m_scene.reset();
    m_references.clear();
}

// The text is parsed anew on each call. An unloaded asset is refused up front because OnRelease
// has cleared its text.
void SceneAsset::BuildInto(Scene& scene) {
    if (IsUnloaded()) throw InvalidOperationError("scene " + GetName() + " was unloaded");
    const std::string what = "scene " + GetName();
    const Json j = Parse(what, reinterpret_cast<const uint8_t*>(m_description.data()), m_description.size());
    Builder builder(ResolverFor(nullptr), what);
    if (j.is_object() && j.contains("objects")) {
        if (!j["objects"].is_array()) throw FormatError(what + ": \"objects\" must be an array");
        // An empty array is accepted and builds nothing, unlike a template, which needs exactly
        // one root.
        for (const auto& o : j["objects"]) builder.Create(o, &scene, nullptr);
    } else {
        builder.Create(j, &scene, nullptr);
    }
    builder.ApplyFields();
    auto refs = builder.TakeReferences();
    m_references.insert(m_references.end(), refs.begin(), refs.end());
}

std::vector<AssetTypeInfo> SceneDescriptionAssetTypes() {
    std::vector<AssetTypeInfo> types;
    types.push_back({SceneObjectTemplate::kTypeTag, "SceneObject", DecodeTemplate, {}});
    types.push_back({SceneAsset::kTypeTag, "SceneAsset",
                     [](AssetDecodeContext& c) -> std::shared_ptr<Asset> {
                         // The result is dropped: parsing here makes malformed JSON fail at
                         // decoding, while object names, component types and fields are first
                         // checked in BuildInto.
                         Parse("scene " + c.name, c.bytes.data(), c.bytes.size());
                         return std::make_shared<SceneAsset>(c.name, std::string(c.bytes.begin(), c.bytes.end()));
                     },
                     {}});
    return types;
}

}  // namespace Engine
