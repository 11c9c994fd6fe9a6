#include "framework/hotfix/version_records.h"

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "framework/hotfix/asset_utilities.h"

namespace Game::Hotfix {

using Json = nlohmann::ordered_json;

namespace {

template <typename T>
void Read(const Json& object, const char* member, T& field) {
    auto it = object.find(member);
    if (it != object.end() && !it->is_null()) it->get_to(field);
}

void Read(const Json& object, const char* member, int32_t& field) {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return;
    if (!it->is_number_integer()) throw Engine::FormatError(std::string("member '") + member + "' is not an integer");
    const auto value = it->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX)
        throw Engine::FormatError(std::string("member '") + member + "' is out of range");
    field = static_cast<int32_t>(value);
}

void RequireObject(const Json& j) {
    if (!j.is_object()) throw Engine::FormatError("expected a JSON object");
}

}  // namespace

void from_json(const Json& j, PlatformAppVersion& v) {
    RequireObject(j);
    Read(j, "appUrl", v.appUrl);
    Read(j, "version", v.version);
    Read(j, "resVersions", v.resVersions);
}
void from_json(const Json& j, PlatformVersions& v) {
    RequireObject(j);
    Read(j, "platform", v.platform);
    Read(j, "appVersions", v.appVersions);
}
void from_json(const Json& j, AssetVersions& v) {
    RequireObject(j);
    Read(j, "versionList", v.versionList);
}
void from_json(const Json& j, FileMD5Info& v) {
    RequireObject(j);
    Read(j, "name", v.name);
    Read(j, "size", v.size);
    Read(j, "md5", v.md5);
    Read(j, "version", v.version);
}
void from_json(const Json& j, VersionFiles& v) {
    RequireObject(j);
    Read(j, "fileSize", v.fileSize);
    Read(j, "fileList", v.fileList);
}

void to_json(Json& j, const PlatformAppVersion& v) {
    j = Json{{"appUrl", v.appUrl}, {"version", v.version}, {"resVersions", v.resVersions}};
}
void to_json(Json& j, const PlatformVersions& v) { j = Json{{"platform", v.platform}, {"appVersions", v.appVersions}}; }
void to_json(Json& j, const AssetVersions& v) { j = Json{{"versionList", v.versionList}}; }
void to_json(Json& j, const FileMD5Info& v) {
    j = Json{{"name", v.name}, {"size", v.size}, {"md5", v.md5}, {"version", v.version}};
}
void to_json(Json& j, const VersionFiles& v) { j = Json{{"fileSize", v.fileSize}, {"fileList", v.fileList}}; }

namespace {
template <typename T>
T Parse(std::string_view text) {
    try {
        return Json::parse(text).get<T>();
    } catch (const Json::exception& e) {
        throw Engine::FormatError(e.what());
    }
}
}  // namespace

AssetVersions ParseAssetVersions(std::string_view json) { return Parse<AssetVersions>(json); }
VersionFiles ParseVersionFiles(std::string_view json) { return Parse<VersionFiles>(json); }

std::string ToJson(const AssetVersions& versions) { return AssetUtilities::GetPrettyJson(Json(versions)); }
std::string ToJson(const VersionFiles& files) { return AssetUtilities::GetPrettyJson(Json(files)); }

}  // namespace Game::Hotfix
