/*
 * Loads UI scenes, prefabs and the localization table from JSON written to a content folder, and
 * checks the widgets or the error messages that result. The fixture joins the UI test setup with
 * that folder and registers the UI component and asset types before serving it. Tests then write
 * files, load them through the engine and look the objects up by path. Load failures are read from
 * the returned result or from the collected `errors`.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/localization.h"
#include "engine/ui/object_path.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_content.h"
#include "support/content_folder.h"
#include "support/error_text.h"
#include "ui_fixture.h"

namespace content = engine::content;

namespace {

class UiContentTest : public UiTest, protected test_support::ContentFolder {
  protected:
    // The base setup runs first, and the component and asset types are registered before the
    // folder is served, so that the loader already knows them when a test asks for content.
    void SetUp() override {
        UiTest::SetUp();
        engine::RegisterUiComponents();
        engine::RegisterUiAssets(*loader);
        Serve();
    }
};

TEST_F(UiContentTest, SceneFilesPlaceCanvasesAndWidgetsWithTheirProperties) {
    Write("Localization/Terms.json",
          R"({"languages": ["en", "de"], "terms": {"start": {"en": "Tap", "de": "Tippen"}}})");
    // Called without a path, Load reads the Localization/Terms file written above. Table and
    // language are set before the scene loads, so the Text with a term finds its translation;
    // de_AT has no entry of its own and resolves to "de".
    ASSERT_TRUE(engine::Localization::Load());
    engine::Localization::SetLanguage("de_AT");
    content::RegisterSceneFile("Game", Write("Game.json", R"({"objects": [
      {"name": "Overlay", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
        {"name": "UIHome", "children": [
          {"name": "Bg", "components": [{"type": "Image", "color": [0, 0, 0, 0]}, {"type": "Button"}]},
          {"name": "TopLeft", "position": [40, -40, 0],
           "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                           "sizeDelta": [160, 160]}],
           "children": [{"name": "settingsbtn",
                         "components": [{"type": "Image", "sprite": "UI/Settings", "slice": 24},
                                        {"type": "Button", "interactable": false}]}]},
          {"name": "bar", "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Vertical",
                                          "fillAmount": 1.5, "raycastTarget": false}]},
          {"name": "starttext", "components": [{"type": "Text", "term": "start", "fontSize": 64,
                                                "alignment": "LowerCenter", "raycastTarget": false}]}
        ]}
      ]}
    ]})"));
    ASSERT_TRUE(engine::engine().LoadScene("Game"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    engine::GameObject* overlay = engine::engine().FindRoot("Overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetComponent<engine::Canvas>()->sortingOrder(), 2);

    engine::GameObject* settings = engine::FindObjectByPath("TopLeft/settingsbtn");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetComponent<engine::Image>()->sprite(), "UI/Settings");
    EXPECT_EQ(settings->GetComponent<engine::Image>()->slice(), 24.0f);
    EXPECT_FALSE(settings->GetComponent<engine::Button>()->interactable());
    const auto rect = engine::CanvasRect(*settings);
    ASSERT_TRUE(rect);
    // TopLeft hangs from the canvas corner (0, 1920) by its own top-left pivot. Offset by (40,
    // -40) with size 160, it spans x 40..200 and y 1720..1880. The button has no RectTransform in
    // the file and so fills that rect.
    EXPECT_EQ(rect->min, glm::vec2(40, 1720));
    EXPECT_EQ(rect->max, glm::vec2(200, 1880));

    const auto* bar = engine::FindObjectByPath("UIHome/bar")->GetComponent<engine::Image>();
    EXPECT_EQ(bar->type(), engine::Image::Type::Filled);
    EXPECT_EQ(bar->fillMethod(), engine::Image::FillMethod::Vertical);
    EXPECT_EQ(bar->fillAmount(), 1.0f) << "clamped to 0..1";
    EXPECT_EQ(bar->slice(), 0.0f) << "stretched whole unless told";
    EXPECT_FALSE(bar->raycastTarget());

    const auto* text = engine::FindObjectByPath("starttext")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text(), "Tippen");
    EXPECT_EQ(text->fontSize(), 64);
    EXPECT_EQ(text->alignment(), engine::TextAnchor::LowerCenter);

    int clicks = 0;
    // Bg fills the canvas and takes presses although its colour is fully transparent. The bar and
    // the start text come later and cover the same centre point, so their raycastTarget must be
    // false for the tap to reach Bg.
    engine::FindObjectByPath("UIHome/Bg")->GetComponent<engine::Button>()->onClick.AddListener([&] {
        ++clicks;
    });
    Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "the loaded canvas takes presses";
}

TEST_F(UiContentTest, BadWidgetPropertiesStopTheLoadNamingWhatWasExpected) {
    struct Case {
        const char* component;
        const char* error;
    };
    // A wrong enum name, a misspelt property and a number in place of a vector must each be
    // refused, not skipped or defaulted. The strings are fragments, so a message may go on to list
    // further choices.
    const Case cases[] = {
        {R"({"type": "Image", "imageType": "Sliced"})", "imageType: expected one of \"Simple\" \"Filled\""},
        {R"({"type": "Text", "alignment": "Middle"})", "alignment: expected one of \"UpperLeft\""},
        {R"({"type": "Button", "interactible": true})", "interactible: expected a known property of Button"},
        {R"({"type": "RectTransform", "pivot": 0.5})", "pivot: expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Wraps the component in the smallest prefab that can hold it. The component is the first
        // in its list, which is why the path in each message begins with $.components[0].
        const auto file =
            Write("Bad.json", std::string(R"({"name": "w", "components": [)") + c.component + "]}");
        const auto loaded = content::LoadPrefabFile(file);
        EXPECT_FALSE(loaded) << c.component;
        error = test_support::ErrorText(loaded);
        // Two separate searches: one for the property and what was expected, one for the file and
        // the place in it. Printing the whole message shows which half is off.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("Bad.json: $.components[0]."), std::string::npos) << error;
    }
}

TEST_F(UiContentTest, TheLocalizationTableIsAContentAsset) {
    // A translation has to be text, so the number 1 makes the whole load fail and not just this
    // term.
    Write("Localization/Terms.json", R"({"languages": ["en"], "terms": {"retry": {"en": 1}}})");
    EXPECT_FALSE(engine::Localization::Load());
    // Counted before the next load, so that anything the missing table reports does not enter into
    // it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Terms.json: $.terms.retry.en: expected a text"), std::string::npos)
        << errors[0];
    EXPECT_FALSE(engine::Localization::Load("Localization/Missing"));
}

}  // namespace
