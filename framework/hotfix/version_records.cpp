/*
 * Turns the patch server's JSON records into structs and back, and checks that a version file
 * belongs to the version asked for. Parsing goes from Parse through the library to the from_json
 * overloads, which call each other for nested lists and read members through the Read helpers. A
 * bad member deep in a list throws and so rejects the whole record. CheckVersionFilesFor works on
 * the parsed result and reports a mismatch as text instead of throwing.
 */
#include "framework/hotfix/version_records.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "framework/hotfix/asset_utilities.h"

namespace Game::Hotfix {

using Json = nlohmann::ordered_json;

namespace {

// A missing or null member leaves the field as it was, so the struct's initialisers supply the
// defaults.
template <typename T>
void Read(const Json& object, const char* member, T& field) {
    auto it = object.find(member);
    if (it != object.end() && !it->is_null()) it->get_to(field);
}

// Chosen over the template for int32_t, because the library's own conversion would cut 12.5 to 12
// without an error.
void Read(const Json& object, const char* member, int32_t& field) {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return;
    if (!it->is_number_integer()) throw Engine::FormatError(std::string("member '") + member + "' is not an integer");
    // Read at 64 bits first, so that 3000000000 is refused and not narrowed.
    const auto value = it->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX)
        throw Engine::FormatError(std::string("member '") + member + "' is out of range");
    field = static_cast<int32_t>(value);
}

void RequireObject(const Json& j) {
    if (!j.is_object()) throw Engine::FormatError("expected a JSON object");
}

void RequireResVersion(const std::string& version) {
    if (!AssetUtilities::IsResVersion(version)) throw Engine::FormatError("invalid resource version \"" + version + "\"");
}

template <typename T>
void ReadOptional(const Json& object, const char* member, std::optional<T>& field) {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return;
    // Goes through Read, so an optional int32_t gets the same integer and range checks; the field
    // stays empty when the member is absent, which CheckVersionFilesFor tells apart from a given
    // value.
    T value{};
    Read(object, member, value);
    field = std::move(value);
}

}  // namespace

void from_json(const Json& j, PlatformAppVersion& v) {
    RequireObject(j);
    Read(j, "appUrl", v.appUrl);
    Read(j, "version", v.version);
    Read(j, "resVersions", v.resVersions);
    for (const auto& version : v.resVersions) RequireResVersion(version);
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
    // A negative size passed every check but the download's, which then failed with a limit of
    // "-1 bytes"; the list is refused as a whole like any other impossible member.
    if (v.size < 0) throw Engine::FormatError("member 'size' is negative");
    Read(j, "md5", v.md5);
    Read(j, "version", v.version);
    // Runs even when the member is missing, unlike the check of the optional resVersion below.
    RequireResVersion(v.version);
}
void from_json(const Json& j, VersionFiles& v) {
    RequireObject(j);
    Read(j, "fileSize", v.fileSize);
    Read(j, "fileList", v.fileList);
    ReadOptional(j, "platform", v.platform);
    ReadOptional(j, "appVersion", v.appVersion);
    ReadOptional(j, "resVersion", v.resVersion);
    if (v.resVersion) RequireResVersion(*v.resVersion);
}

void to_json(Json& j, const PlatformAppVersion& v) {
    j = Json{{"appUrl", v.appUrl}, {"version", v.version}, {"resVersions", v.resVersions}};
}
void to_json(Json& j, const PlatformVersions& v) { j = Json{{"platform", v.platform}, {"appVersions", v.appVersions}}; }
void to_json(Json& j, const AssetVersions& v) { j = Json{{"versionList", v.versionList}}; }
void to_json(Json& j, const FileMD5Info& v) {
    j = Json{{"name", v.name}, {"size", v.size}, {"md5", v.md5}, {"version", v.version}};
}
void to_json(Json& j, const VersionFiles& v) {
    // Unset members are left out, not written as null, and the ordered type keeps the order of
    // these lines.
    j = Json::object();
    if (v.platform) j["platform"] = *v.platform;
    if (v.appVersion) j["appVersion"] = *v.appVersion;
    if (v.resVersion) j["resVersion"] = *v.resVersion;
    j["fileSize"] = v.fileSize;
    j["fileList"] = v.fileList;
}

namespace {
template <typename T>
T Parse(std::string_view text) {
    try {
        return Json::parse(text).get<T>();
    } catch (const Json::exception& e) {
        // Gives syntax and type errors the same type as the errors the readers above throw.
        throw Engine::FormatError(e.what());
    }
}
}  // namespace

std::string CheckVersionFilesFor(const VersionFiles& files, int platform, std::string_view appVersion,
                                 std::string_view resVersion, bool required) {
    if (!files.platform || !files.appVersion || !files.resVersion) {
        if (required) return "the version file does not name its platform, application and resource version";
        // With none of the three the file is taken as the older form; with one or two, the
        // comparison below judges those present.
        if (!files.platform && !files.appVersion && !files.resVersion) return {};
    }
    // An absent field never differs. For platform 2 alone against 3, the message shows 2 and a "?"
    // for each of the other two.
    auto differs = [](const auto& field, const auto& expected) { return field && *field != expected; };
    if (differs(files.platform, platform) || differs(files.appVersion, appVersion) || differs(files.resVersion, resVersion))
        return fmt::format("the version file is for platform {0}, application version {1}, resource version {2}, not {3}, {4}, {5}",
                           files.platform ? std::to_string(*files.platform) : "?", files.appVersion.value_or("?"),
                           files.resVersion.value_or("?"), platform, appVersion, resVersion);
    return {};
}

AssetVersions ParseAssetVersions(std::string_view json) { return Parse<AssetVersions>(json); }
VersionFiles ParseVersionFiles(std::string_view json) { return Parse<VersionFiles>(json); }

std::string ToJson(const AssetVersions& versions) { return AssetUtilities::GetPrettyJson(Json(versions)); }
std::string ToJson(const VersionFiles& files) { return AssetUtilities::GetPrettyJson(Json(files)); }

}  // namespace Game::Hotfix
