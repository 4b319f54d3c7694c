#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/result.h"

namespace engine {

/// Terms and their texts in each language, read from a content file:
/// {"languages": ["en", "de", ...], "terms": {"levelshow": {"en": "Level", "de": "Level"}}}.
/// English ("en") must be one of the languages; a term may leave languages out.
class LocalizationTable : public content::Asset {
  public:
    /// Language codes in file order ("en", "de", "pt-BR").
    const std::vector<std::string>& languages() const { return languages_; }
    /// The code of the table's language that `code` names (any case), or nullptr.
    const std::string* FindLanguage(std::string_view code) const;
    /// The text of `term` in `language`, or nullptr when the table has none.
    const std::string* Find(std::string_view term, std::string_view language) const;

    /// Parses `text`; an error names `file`, the JSON path and what was expected.
    static Result<std::shared_ptr<LocalizationTable>> Parse(const std::string& text, const std::string& file);

  private:
    std::vector<std::string> languages_;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> terms_;
};

/// The running game's translations: one table and the language chosen for the device.
class Localization {
  public:
    /// Content path of the table the program loads.
    static constexpr std::string_view kTablePath = "Localization/Terms";
    /// Language used when the device's has no texts.
    static constexpr std::string_view kFallbackLanguage = "en";

    /// Uses `table` from now on; the language is chosen again from the last locale code.
    static void SetTable(std::shared_ptr<const LocalizationTable> table);
    /// Loads the table at `path` through the resource loader; false when there is none.
    static bool Load(std::string_view path = kTablePath);
    /// Chooses the language for a locale code ("de_DE", "pt-BR", "fr"): the full code if the
    /// table has it, else its language part, else English.
    static void SetLanguage(std::string_view localeCode);
    /// The chosen language's code.
    static const std::string& currentLanguage();
    /// The text of `term` in the chosen language, else in English, else the term itself
    /// (logged once per term).
    static std::string GetTranslation(std::string_view term);
    /// Drops the table and goes back to English; for test fixtures.
    static void ResetForTests();
};

}  // namespace engine
