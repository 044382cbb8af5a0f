/*
 * Ties a text to a named entry and checks that the text is filled within two frames, then changes
 * one frame after another locale is selected.
 */
#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

TEST(LocalizedText, FillsTheTextOnItsObjectAndFollowsTheLocale) {
    TestWorld tw;
    GameObject* go = tw.Create("Hint");
    auto* text = go->AddComponent<Text>();
    auto* binding = go->AddComponent<LocalizedText>();
    binding->SetEntry("Tip", "TapIsTip");
    tw.Step(2);
    EXPECT_EQ(text->text, "Click to continue.");
    Localization::Get().SetSelectedLocale(2);  // Korean
    tw.Step();
    EXPECT_EQ(text->text, "클릭하여 계속하기.");
}
