#pragma once
// A note read where it lies: the function input opens it on a frozen screen and the same input
// (or escape, or the phone's close button) puts it away. Closing it may speak a follow-up line
// (a few times) and give a notice (once).
#include <cstdint>
#include <string>

#include "world/InteractionObjects.h"

class Paper : public GetObject {
public:
    static void Reflect(exposure::TypeBuilder<Paper>& t);

    std::string textArea;                    // the text shown, from table "Story" under Name
    exposure::Color _color{1, 1, 1, 1};
    std::string Name;                        // key in table "Story"
    int16_t iteratorNumber = 2;              // how many times the follow-up line may be spoken
    int16_t applyIteratorNumber = 0;         // how many times it has been
    std::string nextLineKey;                 // key in table "Story" of the follow-up line, or empty
    std::string noticeKey;                   // key in table "Tip" of the notice after the first reading, or empty

    bool Func() override;
    // A note is never picked up.
    bool GrabOn(exposure::Transform*) override { return false; }
    // Runs when the game is unfrozen after reading.
    virtual void FrozenOff();
    // Reloads the text in the new language; the follow-up line is not spoken again after it.
    void ChangeLanguage();

protected:
    void Init() override;

private:
    exposure::Sequence LoadText();
};
