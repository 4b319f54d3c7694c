/*
 * Holds the current translation table and language, and looks up the text of a term. Parse builds
 * a table from JSON and stops at the first fault, naming its place in the document. SetTable and
 * SetLanguage may come in either order, since both resolve the requested locale against the table
 * at hand. GetTranslation then tries the resolved language, the fallback language and finally the
 * term itself.
 */
#include "engine/ui/localization.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/content/json_text.h"
#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace engine {
namespace {

using Json = nlohmann::json;

bool SameCode(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for negative char values other than
               // EOF.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct LocalizationState {
    std::shared_ptr<const LocalizationTable> table;
    // The locale as requested, kept so that a table set later can be resolved against it;
    // `language` holds the outcome.
    std::string localeCode{Localization::kFallbackLanguage};
    std::string language{Localization::kFallbackLanguage};
    // Terms already warned about, so that a text enabled again and again logs once.
    std::set<std::string, std::less<>> reportedMissing;
};

LocalizationState& GetLocalizationState() {
    static LocalizationState state;
    return state;
}

// "de_DE.UTF-8" -> "de-DE"; then "de-DE", "de"; English when the table has none of them.
std::string ResolveLanguage(const LocalizationTable* table, std::string_view localeCode) {
    std::string code(localeCode.substr(0, localeCode.find_first_of(".@")));
    std::replace(code.begin(), code.end(), '_', '-');
    while (table && !code.empty()) {
        if (const std::string* found = table->FindLanguage(code))
            return *found;
        const std::size_t dash = code.rfind('-');
        // "zh-Hant-TW" shortens to "zh-Hant", then "zh", then to nothing, which ends the loop.
        code.resize(dash == std::string::npos ? 0 : dash);
    }
    return std::string(Localization::kFallbackLanguage);
}

}  // namespace

// Ignores case and returns the table's own spelling. The pointer goes into the table's list, so it
// must not outlive the table.
const std::string* LocalizationTable::FindLanguage(std::string_view code) const {
    for (const std::string& language : languages_) {
        if (SameCode(language, code))
            return &language;
    }
    return nullptr;
}

// An unknown term and a known term with no text in this language both give nullptr, which lets the
// caller try another language.
const std::string* LocalizationTable::Find(std::string_view term, std::string_view language) const {
    auto t = terms_.find(term);
    if (t == terms_.end())
        return nullptr;
    auto text = t->second.find(language);
    return text == t->second.end() ? nullptr : &text->second;
}

Result<std::shared_ptr<LocalizationTable>> LocalizationTable::Parse(const std::string& text,
                                                                    const std::string& file) {
    const auto fail = [&](const std::string& where, const std::string& what) {
        return content::ContentFault(file, where, what);
    };
    const Result<Json> parsed = content::ParseJsonText(text, file);
    if (!parsed)
        return parsed.error();
    const Json& doc = parsed.value();
    if (!doc.is_object())
        return fail("$", "an object with \"languages\" and \"terms\"");
    for (const auto& [key, value] : doc.items()) {
        // Unknown keys are refused, so a misspelt "term" is reported by name.
        if (key != "languages" && key != "terms")
            return fail("$." + key, "one of languages, terms");
    }
    auto table = std::make_shared<LocalizationTable>();
    const Json* languages = doc.contains("languages") ? &doc["languages"] : nullptr;
    if (!languages || !languages->is_array())
        return fail("$.languages", "an array of language codes");
    for (std::size_t i = 0; i < languages->size(); ++i) {
        const Json& code = (*languages)[i];
        const std::string where = "$.languages[" + std::to_string(i) + "]";
        if (!code.is_string() || code.get<std::string>().empty())
            return fail(where, "a language code");
        // The search ignores case, so "de" and "DE" count as the same language.
        if (table->FindLanguage(code.get<std::string>()))
            return fail(where, "a language listed once");
        table->languages_.push_back(code.get<std::string>());
    }
    // ResolveLanguage falls back to this language without looking it up, so the table has to list
    // it.
    if (!table->FindLanguage(Localization::kFallbackLanguage))
        return fail("$.languages", "\"en\" among the languages");
    const Json* terms = doc.contains("terms") ? &doc["terms"] : nullptr;
    if (!terms || !terms->is_object())
        return fail("$.terms", "an object of term to texts");
    for (const auto& [term, texts] : terms->items()) {
        const std::string where = "$.terms." + term;
        if (!texts.is_object())
            return fail(where, "an object of language code to text");
        auto& entry = table->terms_[term];
        // A term may lack some of the languages; the loop checks just the ones given.
        for (const auto& [language, value] : texts.items()) {
            const std::string* code = table->FindLanguage(language);
            if (!code)
                return fail(where + "." + language, "a language of $.languages");
            if (!value.is_string())
                return fail(where + "." + language, "a text");
            // Stored under the spelling from $.languages, the one ResolveLanguage returns: a text
            // keyed "DE-de" is found for a listed "de-DE".
            entry[*code] = value.get<std::string>();
        }
    }
    return table;
}

void Localization::SetTable(std::shared_ptr<const LocalizationTable> table) {
    LocalizationState& s = GetLocalizationState();
    s.table = std::move(table);
    // After SetLanguage("de_DE") with no table the language is "en"; setting a table that lists
    // "de" turns it into "de".
    s.language = ResolveLanguage(s.table.get(), s.localeCode);
}

bool Localization::Load(std::string_view path) {
    auto table = content::Resources::Load<LocalizationTable>(path);
    // A failed load leaves the current table and language in place.
    if (!table)
        return false;
    SetTable(std::move(table));
    return true;
}

void Localization::SetLanguage(std::string_view localeCode) {
    LocalizationState& s = GetLocalizationState();
    s.localeCode = std::string(localeCode);
    s.language = ResolveLanguage(s.table.get(), s.localeCode);
}

// Refers to the live state, so the text seen through it changes with the next SetLanguage or
// SetTable; copy it to keep it.
const std::string& Localization::currentLanguage() {
    return GetLocalizationState().language;
}

std::string Localization::GetTranslation(std::string_view term) {
    LocalizationState& s = GetLocalizationState();
    if (s.table) {
        if (const std::string* text = s.table->Find(term, s.language))
            return *text;
        if (const std::string* text = s.table->Find(term, kFallbackLanguage))
            return *text;
    }
    // insert reports true just for a term not yet in the set, so the warning comes once per term
    // until a reset.
    if (s.reportedMissing.insert(std::string(term)).second) {
        log::Warn("localisation: no text for the term \"" + std::string(term) + "\"");
    }
    // Showing the term itself keeps the gap visible on screen.
    return std::string(term);
}

void Localization::ResetForTests() {
    GetLocalizationState() = LocalizationState{};
}
const ResetHook kResetLocalization{ResetStage::Services, &Localization::ResetForTests};

}  // namespace engine
