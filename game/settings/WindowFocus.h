#pragma once
// When the game's window loses the focus, the game pauses its sound and, in play, opens the
// in-game menu, unless the player switched that off (other settings page). The sound resumes
// when the focus comes back; the menu stays open until the player closes it.
#include <string_view>

namespace WindowFocus {

// The store key of the setting: 1 on (the default), 0 off.
inline constexpr std::string_view kStoreKey = "PauseOnFocusLoss";

bool PauseOnFocusLoss();
// Stored with the store's next save (the settings pages save on apply).
void SetPauseOnFocusLoss(bool on);

// The window's focus changed: pauses or resumes every sound that was playing. Returns whether
// the game should stop for the player now (focus lost with the setting on).
bool Changed(bool hasFocus);

}  // namespace WindowFocus
