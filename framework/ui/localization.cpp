/*
 * Resolves localization keys to text and puts that text on UI elements. GetString does the lookup
 * and LocalizationKey::Resolve wraps it; both components call Resolve when they are enabled, when
 * their key changes while active, and on an explicit refresh. They differ in the target: one is
 * the text element itself, the other writes to a Text on the same object.
 */
#include "framework/ui/localization.h"

#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "framework/base/string_extention.h"
#include "framework/config/configure_manager.h"

namespace GameFramework::Localization {

// Writing the property goes through the setter, so an active element shows the new text at once.
VELMORA_DEFINE_TYPE(LocalizationText, "GameFramework.Localization.LocalizationText") {
    type.Property("m_LocalizationTextKey", Engine::ValueKind::String,
                  [](const LocalizationText& t) { return t.LocalizationTextKey(); },
                  [](LocalizationText& t, const Engine::Value& v) { t.SetLocalizationTextKey(v.As<std::string>()); });
}
VELMORA_DEFINE_TYPE(LocalizationTextExtension, "GameFramework.Localization.LocalizationTextExtension") {
    type.Property("m_LocalizationTextKey", Engine::ValueKind::String,
                  [](const LocalizationTextExtension& t) { return t.LocalizationTextKey(); },
                  [](LocalizationTextExtension& t, const Engine::Value& v) { t.SetLocalizationTextKey(v.As<std::string>()); });
}

// GetString calls this inside its try block, so a failure to build the pattern is logged there and
// the key is returned.
const Engine::Regex& LocalizationManager::regex() {
    if (!m_regex) m_regex = std::make_unique<Engine::Regex>(kKeyPattern);
    return *m_regex;
}

std::string LocalizationManager::GetString(const std::string& LC_key) {
    try {
        const Engine::Regex& re = regex();
        const auto match = re.Match(LC_key);
        if (!match) return LC_key;
        // The table part cannot contain a second underscore: "LC_UI_shop_title" gives table
        // "LC_UI" and item "shop_title".
        const std::string table(match->Value(static_cast<std::size_t>(re.GroupNumber("LC_CfgTable"))));
        const std::string item(match->Value(static_cast<std::size_t>(re.GroupNumber("LC_ItemId"))));
        auto configure = ConfigureSystem::ConfigureManager::Instance().getConfigure<std::string>(table);
        ConfigureSystem::ICfgTable* record = configure ? configure->GetTalbeMember(item) : nullptr;
        if (!record) return LC_key;
        const ConfigureSystem::CfgString text = record->GetStringMember(m_language);
        // An empty translation counts as missing, so the key shows up on screen instead of a
        // blank.
        return text && !text->empty() ? std::string(*text) : LC_key;
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
        return LC_key;
    }
}

std::string LocalizationManager::GetAndFormatString(const std::string& LC_key, const std::vector<std::string>& args) {
    const std::string format = GetString(LC_key);
    try {
        return Base::StringExtention::FormatComposite(format, args);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string(e.what()) + " (" + LC_key + ")");
        // If formatting fails, the text is returned with its placeholders unreplaced, so the
        // caller still has something to show.
        return format;
    }
}

std::string LocalizationKey::Resolve() const {
    // Returns before any configuration work, so an element without a key does not trigger Init.
    if (m_LocalizationTextKey.empty()) return {};
    if (!Engine::Application::IsPlaying()) ConfigureSystem::ConfigureManager::Instance().Init();
    return LocalizationManager::Instance().GetString(m_LocalizationTextKey);
}

void LocalizationText::SetLocalizationTextKey(const std::string& key) {
    m_key.m_LocalizationTextKey = key;
    // A template's or clone's key is only stored: the text follows when the element is enabled.
    if (GetSceneObject() && IsActiveAndEnabled()) RefreshLocalizationText();
}

void LocalizationText::RefreshLocalizationText() {
    SetText(m_key.Resolve());
    SetAllDirty();
}

void LocalizationText::OnEnable() {
    // The base class is enabled first, then the text is set on the enabled element.
    Text::OnEnable();
    RefreshLocalizationText();
}

void LocalizationTextExtension::SetLocalizationTextKey(const std::string& key) {
    m_key.m_LocalizationTextKey = key;
    if (GetSceneObject() && IsActiveAndEnabled()) RefreshLocalizationText();
}

void LocalizationTextExtension::RefreshLocalizationText() {
    // Looked up on every refresh, so a Text added or replaced later is picked up; without one the
    // key is merely kept.
    auto* text = GetSceneObject() ? GetSceneObject()->GetComponent<Engine::Text>() : nullptr;
    if (!text) return;
    text->SetText(m_key.Resolve());
    text->SetAllDirty();
}

}  // namespace GameFramework::Localization
