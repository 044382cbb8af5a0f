#pragma once
// The title's difficulty choice: each click cycles Easy → Normal → Hard, makes that preset the
// game's difficulty, shows its best clear time and saves the choice.
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Button;
class Text;
class LocalizedText;
}  // namespace exposure

class DifficultyButton : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<DifficultyButton>& t);

    exposure::Ref<exposure::Button> button;  // defaults to the button on this object
    exposure::Ref<exposure::Text> text_Timer;
    // Easy, Normal, Hard; left empty in a scene, the presets of content/difficulty.json.
    std::vector<GameDifficulty> Diff;
    exposure::Ref<exposure::LocalizedText> localizeString_Button;
    exposure::Ref<exposure::LocalizedText> localizeString_TextArea;
    float timeOut = 0.0f;
    int32_t index = 1;

    static std::string GetKey(int index);
    // "00 : 02 : 05.5" for 125.5 s: whole hours and minutes, the seconds to one decimal.
    static std::string FormatClearTime(float seconds);

    void Start() override;
    void Update() override;
    void OnClickButton();

private:
    exposure::Sequence StartCroutine();
    void UseDifficulty();
    void ShowTimer();
    void BindTexts();
};
