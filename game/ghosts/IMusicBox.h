#pragma once
// How a playing music box binds its target (a soul): bind, release, and where the target is.
#include "engine/core/Vector.h"

class MusicBox;

class IMusicBox {
public:
    virtual ~IMusicBox() = default;
    // Binds the target to `musicBox` (empty when the well binds it); false when it refuses.
    virtual bool ActiveMusicbox(MusicBox* musicBox, bool empty) = 0;
    virtual void DeActiveMusicbox() = 0;
    virtual exposure::Vector3 GetPosition() const = 0;
};
