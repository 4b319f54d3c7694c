/*
 * Checks how a locale picks one of a table's languages, how terms are translated or fall back, and
 * how malformed tables are reported. The fixture parses kTable and installs it in the process-wide
 * Localization; tests then set a language and ask for terms, directly or through a Text component.
 * The parsing tests need no engine and call LocalizationTable::Parse with a file name that shows
 * up in its messages.
 */
#include "engine/ui/localization.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "engine/core/engine.h"
#include "engine/ui/text.h"
#include "support/error_text.h"
#include "ui_fixture.h"

using engine::Localization;
using engine::LocalizationTable;

namespace {

// The gaps are deliberate: "retry" has just English and German, so the other languages must fall
// back for it. "pt-BR" is listed beside "pt" to show that a match with the region wins over the
// bare language.
constexpr const char* kTable = R"({
  "languages": ["en", "de", "fr", "es", "pt-BR", "pt", "ru"],
  "terms": {
    "levelshow": {"en": "Level", "de": "Stufe", "fr": "Niveau", "es": "Nivel", "pt-BR": "Fase", "pt": "Nível",
                  "ru": "Уровень"},
    "retry": {"en": "Retry", "de": "Nochmal"}
  }
})";

class LocalizationTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        auto read = LocalizationTable::Parse(kTable, "Terms.json");
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works with a
        // table that did not parse.
        ASSERT_TRUE(read) << test_support::ErrorText(read);
        table = *read;
        Localization::SetTable(table);
    }
    std::shared_ptr<LocalizationTable> table;
};

TEST_F(LocalizationTest, TheLanguageComesFromTheLocaleWithEnglishAsFallback) {
    struct Case {
        const char* locale;
        const char* language;
        const char* levelshow;
        const char* retry;
    };
    // pt_BR matches "pt-BR" despite the underscore, while pt_PT has no entry of its own and drops
    // to "pt". An encoding suffix such as .UTF-8 is ignored, and so is case. A language the table
    // lacks, such as Japanese, gives English.
    const Case cases[] = {
        {"de_DE", "de", "Stufe", "Nochmal"},       {"de", "de", "Stufe", "Nochmal"},
        {"fr_CA", "fr", "Niveau", "Retry"},  // a term without French falls back to English
        {"pt_BR", "pt-BR", "Fase", "Retry"},       {"pt_PT", "pt", "Nível", "Retry"},
        {"ru_RU.UTF-8", "ru", "Уровень", "Retry"}, {"ES", "es", "Nivel", "Retry"},
        {"ja_JP", "en", "Level", "Retry"},         {"", "en", "Level", "Retry"},
    };
    for (const Case& c : cases) {
        Localization::SetLanguage(c.locale);
        EXPECT_EQ(Localization::currentLanguage(), c.language) << c.locale;
        EXPECT_EQ(Localization::GetTranslation("levelshow"), c.levelshow) << c.locale;
        EXPECT_EQ(Localization::GetTranslation("retry"), c.retry) << c.locale;
    }
}

TEST_F(LocalizationTest, AMissingTermGivesTheTermItselfAndIsLoggedOnce) {
    std::ostringstream logged;
    auto previous = spdlog::default_logger();
    // The log is caught in a string stream. The sink keeps a reference to `logged`, so the
    // previous logger has to be back before that stream goes out of scope.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("test", std::make_shared<spdlog::sinks::ostream_sink_st>(logged)));
    EXPECT_EQ(Localization::GetTranslation("Brilliant"), "Brilliant");
    EXPECT_EQ(Localization::GetTranslation("Brilliant"), "Brilliant");
    EXPECT_EQ(Localization::GetTranslation("Epic"), "Epic");
    spdlog::set_default_logger(previous);
    const std::string log = logged.str();
    EXPECT_NE(log.find("\"Brilliant\""), std::string::npos);
    // The first and the last match are at the same place, so the term was logged once although it
    // was asked for twice. "Epic" shows that this is counted per term and not for the whole table.
    EXPECT_EQ(log.find("\"Brilliant\""), log.rfind("\"Brilliant\"")) << log;
    EXPECT_NE(log.find("\"Epic\""), std::string::npos);
}

TEST_F(LocalizationTest, ATextWithATermShowsItsTranslationWhenEnabled) {
    Localization::SetLanguage("de_DE");
    engine::GameObject* label = Widget(canvas, "label", {0, 0}, {300, 100});
    // The component is added while its object is inactive, so setting the term does not translate
    // it yet. Activating the label enables the Text, and that is when the lookup happens.
    label->SetActive(false);
    auto* text = label->AddComponent<engine::Text>();
    text->SetTerm("levelshow");
    EXPECT_EQ(text->text(), "");
    label->SetActive(true);
    EXPECT_EQ(text->text(), "Stufe");
}

TEST(LocalizationTableTest, MalformedTablesNameTheFileThePathAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages are compared in full, so a change of wording has to be made here too. Paths point
    // at the exact spot: the repeated "en" is named as $.languages[1], the second entry. English
    // must be among the languages because other languages fall back to it.
    const Case cases[] = {
        {"[",
         "T.json: $[0]: expected valid JSON (line 1, column 2: syntax error while parsing value - unexpected "
         "end of input; expected '[', '{', or a literal)"},
        {R"({"languages": ["de"], "terms": {}})", "T.json: $.languages: expected \"en\" among the languages"},
        {R"({"languages": ["en", "en"], "terms": {}})",
         "T.json: $.languages[1]: expected a language listed once"},
        {R"({"languages": ["en"], "terms": {"a": {"de": "x"}}})",
         "T.json: $.terms.a.de: expected a language of $.languages"},
        {R"({"languages": ["en"], "terms": {"a": {"en": 3}}})", "T.json: $.terms.a.en: expected a text"},
        {R"({"languages": ["en"], "terms": {"a": "x"}})",
         "T.json: $.terms.a: expected an object of language code to text"},
        {R"({"languages": ["en"], "terms": {}, "extra": 1})",
         "T.json: $.extra: expected one of languages, terms"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto loaded = LocalizationTable::Parse(c.text, "T.json");
        EXPECT_FALSE(loaded) << c.text;
        error = test_support::ErrorText(loaded);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
