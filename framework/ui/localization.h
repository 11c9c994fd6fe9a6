#pragma once
// Localization: keys "LC_<TABLE>_<id>" name a record of the configuration table LC_<TABLE>
// (string keys) whose field of the current language holds the text. What does not resolve comes
// back as the key itself, logged when it failed on the way, never raised.
#include <memory>
#include <string>
#include <vector>

#include "engine/text/regex.h"
#include "engine/ui/text.h"
#include "framework/core/singleton.h"

namespace GameFramework::Localization {

class LocalizationManager : public SingletonClass<LocalizationManager> {
public:
    static constexpr const char* kKeyPattern = "(?<LC_CfgTable>LC_[A-Z]+)_(?<LC_ItemId>[A-Za-z0-9_/]+)";

    void Init() {}
    std::string GetString(const std::string& LC_key);
    // GetString, then "{0}", "{1}", ... replaced by the arguments.
    std::string GetAndFormatString(const std::string& LC_key, const std::vector<std::string>& args);

    const std::string& language() const { return m_language; }
    // Built on first use.
    const Engine::Regex& regex();

private:
    std::unique_ptr<Engine::Regex> m_regex;
    std::string m_language = "zh_cn";
};

// Shared by both forms: the key, and the text it resolves to.
struct LocalizationKey {
    std::string m_LocalizationTextKey;
    // The text of the key: empty for an empty key; the configuration is initialised first when
    // the application is not running.
    std::string Resolve() const;
};

// A text element that shows the resolved text of its key.
class LocalizationText : public Engine::Text {
    VELMORA_TYPE(LocalizationText, Engine::Text)
public:
    const std::string& LocalizationTextKey() const { return m_key.m_LocalizationTextKey; }
    void SetLocalizationTextKey(const std::string& key);
    void RefreshLocalizationText();
    void OnEnable() override;

    LocalizationKey m_key;
};

// Next to a text element: shows the resolved text of its key on that element.
class LocalizationTextExtension : public Engine::Behaviour {
    VELMORA_TYPE(LocalizationTextExtension, Engine::Behaviour)
public:
    const std::string& LocalizationTextKey() const { return m_key.m_LocalizationTextKey; }
    void SetLocalizationTextKey(const std::string& key);
    void RefreshLocalizationText();
    void OnEnable() override { RefreshLocalizationText(); }

    LocalizationKey m_key;
};

}  // namespace GameFramework::Localization
