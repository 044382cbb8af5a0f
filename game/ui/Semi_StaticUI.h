#pragma once
// The equipment layer of the HUD. For now the paper reading panel; the viewfinder, the ghost
// meter, the password and wire-box panels and the item description come with the overlay's work.
#include <optional>
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/UI.h"

namespace exposure {
class Image;
class Text;
}  // namespace exposure

namespace CustomUI {

// The text of the paper panel and its backgrounds (left as placed).
class PaperUI : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PaperUI>& t);
    exposure::Ref<exposure::Text> txt_content;
    std::vector<exposure::Ref<exposure::Image>> image_backs;
};

class Semi_StaticUI;

// The newest layer takes over the registration.
class Semi_StaticUI
    : public SingletonBehaviour<Semi_StaticUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Awake, &UI::semiStaticUI> {
public:
    static void Reflect(exposure::TypeBuilder<Semi_StaticUI>& t);

    exposure::Ref<exposure::GameObject> go_paper;  // required
    exposure::Ref<PaperUI> paperUI;                // found on go_paper

    void Start() override;

    // Shows the paper panel with `_content`, or hides it when there is none.
    void ShowPaper(const std::optional<std::string>& _content);
    bool paperShown() const;
};

}  // namespace CustomUI
