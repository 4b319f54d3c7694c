/*
 * Follows a locale from the environment to the names shown for it. ParseLocale splits a name into
 * language, script and region, LanguageName and RegionCode turn those parts into text, and
 * PreferredLocale chooses which variables to use. The environment is passed in as a lookup
 * function, so the tests leave the process's real variables alone and need no cleanup.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/platform/device.h"

namespace platform = engine::platform;

namespace {

// The lambda holds its own copy of the map, so it stays valid after the argument is gone. A
// missing name gives nullopt while an empty value gives an empty string, letting tests tell unset
// from set but empty.
platform::EnvLookup Env(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        // The map compares std::string keys only, so the view must be converted before the lookup.
        const auto it = values.find(std::string(name));
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(LocaleTest, ParsesPosixAndBcp47Names) {
    struct Case {
        const char* name;
        const char* language;
        const char* script;
        const char* region;
    };
    // Encoding and modifier are dropped, so "@latin" yields no script. Letter case is normalised:
    // "zh_hans" gives "Hans" and "pt-br" gives "BR". A numeric region such as 419 is left empty,
    // and an invalid language empties the region as well, as "12_US" shows.
    for (const Case& c : {Case{"en_US.UTF-8", "en", "", "US"}, Case{"de_DE@euro", "de", "", "DE"},
                          Case{"sr_RS@latin", "sr", "", "RS"}, Case{"zh-Hant-HK", "zh", "Hant", "HK"},
                          Case{"zh_hans", "zh", "Hans", ""}, Case{"pt-br", "pt", "", "BR"},
                          Case{"es-419", "es", "", ""}, Case{"fr", "fr", "", ""}, Case{"C.UTF-8", "", "", ""},
                          Case{"POSIX", "", "", ""}, Case{"", "", "", ""}, Case{"12_US", "", "", ""}}) {
        const auto parts = platform::ParseLocale(c.name);
        EXPECT_EQ(parts.language, c.language) << c.name;
        EXPECT_EQ(parts.script, c.script) << c.name;
        EXPECT_EQ(parts.region, c.region) << c.name;
    }
}

TEST(LocaleTest, NamesEveryListedLanguageAndUnknownOtherwise) {
    // Older codes share a name with their successors, such as iw with he and in with id. For
    // Chinese the script outranks the region, so "zh-Hant-CN" is traditional although "zh_CN" is
    // simplified, and bare "zh" stays plain "Chinese".
    const std::pair<const char*, const char*> cases[] = {
        {"af_ZA", "Afrikaans"},
        {"ar_EG", "Arabic"},
        {"eu_ES", "Basque"},
        {"be_BY", "Belarusian"},
        {"bg_BG", "Bulgarian"},
        {"ca_ES", "Catalan"},
        {"zh", "Chinese"},
        {"cs_CZ", "Czech"},
        {"da_DK", "Danish"},
        {"nl_NL", "Dutch"},
        {"en_GB", "English"},
        {"et_EE", "Estonian"},
        {"fo_FO", "Faroese"},
        {"fi_FI", "Finnish"},
        {"fr_CA", "French"},
        {"de_AT", "German"},
        {"el_GR", "Greek"},
        {"he_IL", "Hebrew"},
        {"iw_IL", "Hebrew"},
        {"hu_HU", "Hungarian"},
        {"is_IS", "Icelandic"},
        {"id_ID", "Indonesian"},
        {"in_ID", "Indonesian"},
        {"it_IT", "Italian"},
        {"ja_JP", "Japanese"},
        {"ko_KR", "Korean"},
        {"lv_LV", "Latvian"},
        {"lt_LT", "Lithuanian"},
        {"nb_NO", "Norwegian"},
        {"nn_NO", "Norwegian"},
        {"no_NO", "Norwegian"},
        {"pl_PL", "Polish"},
        {"pt_BR", "Portuguese"},
        {"ro_RO", "Romanian"},
        {"ru_RU", "Russian"},
        {"sr_RS", "SerboCroatian"},
        {"hr_HR", "SerboCroatian"},
        {"bs_BA", "SerboCroatian"},
        {"sh", "SerboCroatian"},
        {"sk_SK", "Slovak"},
        {"sl_SI", "Slovenian"},
        {"es_MX", "Spanish"},
        {"sv_SE", "Swedish"},
        {"th_TH", "Thai"},
        {"tr_TR", "Turkish"},
        {"uk_UA", "Ukrainian"},
        {"vi_VN", "Vietnamese"},
        {"zh_CN", "ChineseSimplified"},
        {"zh_SG", "ChineseSimplified"},
        {"zh-Hans", "ChineseSimplified"},
        {"zh_TW", "ChineseTraditional"},
        {"zh_HK", "ChineseTraditional"},
        {"zh-Hant-CN", "ChineseTraditional"},
        {"cy_GB", "Unknown"},
        {"ga_IE", "Unknown"},
        {"C", "Unknown"},
        {"", "Unknown"},
    };
    std::set<std::string> names;
    for (const auto& [locale, name] : cases) {
        EXPECT_EQ(platform::LanguageName(platform::ParseLocale(locale)), name) << locale;
        names.insert(name);
    }
    // The set merges repeated names, leaving 42 languages plus "Unknown". Adding a row with a new
    // name means raising this number.
    EXPECT_EQ(names.size(), 43u);
}

TEST(LocaleTest, RegionIsTheTwoLetterCodeOrUnknown) {
    EXPECT_EQ(platform::RegionCode(platform::ParseLocale("en_US.UTF-8")), "US");
    EXPECT_EQ(platform::RegionCode(platform::ParseLocale("pt-br")), "BR");
    // "ZZ" stands for a missing region, whether the language is known ("fr") or not ("C.UTF-8").
    EXPECT_EQ(platform::RegionCode(platform::ParseLocale("C.UTF-8")), "ZZ");
    EXPECT_EQ(platform::RegionCode(platform::ParseLocale("fr")), "ZZ");
}

TEST(LocaleTest, PrefersLanguageThenLcAllThenLcMessagesThenLang) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* language;
        const char* region;
    };
    // LANGUAGE is a colon-separated list, so "ja_JP:en" gives Japanese. It outranks the other
    // variables unless the locale they select is C. When its entry has no region, as with "pt", a
    // later source supplies one: LANG=pt_BR gives "BR". An empty LC_ALL counts as unset, so LANG
    // is still reached.
    const Case cases[] = {
        {"nothing set", {}, "Unknown", "ZZ"},
        {"LANG only", {{"LANG", "de_DE.UTF-8"}}, "German", "DE"},
        {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "French", "FR"},
        {"LC_ALL over all",
         {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}},
         "Italian",
         "IT"},
        {"LANGUAGE first", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja_JP:en"}}, "Japanese", "JP"},
        {"LANGUAGE ignored under C", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "ja_JP"}}, "Unknown", "ZZ"},
        {"region from a later entry", {{"LANG", "pt_BR.UTF-8"}, {"LANGUAGE", "pt"}}, "Portuguese", "BR"},
        {"empty values skipped", {{"LC_ALL", ""}, {"LANG", "sv_SE"}}, "Swedish", "SE"},
    };
    for (const Case& c : cases) {
        const auto locale = platform::PreferredLocale(Env(c.env));
        EXPECT_EQ(platform::LanguageName(locale), c.language) << c.name;
        EXPECT_EQ(platform::RegionCode(locale), c.region) << c.name;
    }
}

}  // namespace
