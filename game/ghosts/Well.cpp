/*
 * Turns a collision with the offering into the soul's rise. OnCollisionEnter either starts
 * WellSequence at once or sets OntheDish, and Update then polls LibraryEvent::Activation until it
 * turns true. Both paths meet in WellSequence, which destroys the offering and starts the rise.
 * _risen is set at the end of that coroutine; from then on Update idles and a second offering is
 * put back like other objects.
 */
#include "ghosts/Well.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/physics/Collider.h"
#include "ghosts/Soul.h"
#include "puzzles/LibraryEvent.h"
#include "ui/TopUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(Well)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kRisePerSecond = 0.5f;  // share of the rise: two seconds in all
}  // namespace

void Well::Reflect(TypeBuilder<Well>& t) {
    t.Base<ExpandObject>()
        .Field("itemSpawnPoint", &Well::itemSpawnPoint)
        .Field("_Soul", &Well::_Soul)
        .Field("upperY", &Well::upperY);
}

void Well::Start() {
    InteractionObjects::Start();
    RequireReferences(this, {{"itemSpawnPoint", itemSpawnPoint}, {"_Soul", _Soul}});
}

void Well::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject();
    if (!other) return;
    // Only things on an object layer are asked for the component; the rest leave item null and
    // fall through to the put-back.
    InteractionObjects* item = DataSet::Instance().Layers.IsObject(other->layer()) ? other->GetComponent<InteractionObjects>() : nullptr;
    if (item && item->NAME == TargetObjectName && !_risen) {
        // Kept before the library check, because WellSequence destroys the offering through it,
        // now or later from Update.
        go_Dish = other;
        if (LibraryEvent::Activation) {
            WellSequence();
            return;
        }
        OntheDish = true;
        Log::Info("도서관 이벤트가 활성화되지 않았습니다.");
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
            top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation"), false, kNoticeSeconds);
        return;
    }
    if (itemSpawnPoint) other->transform()->SetPosition(itemSpawnPoint->position());
}

void Well::Update() {
    if (_risen || !OntheDish) return;
    Log::Info("Hole : 도서관 이벤트를 대기 중입니다.");
    if (LibraryEvent::Activation) WellSequence();
}

bool Well::Func(const std::string&) {
    // Worked only by dropping the offering in.
    Log::Info("우물 동작 확인2");
    return true;
}

void Well::WellSequence() {
    // Cleared first: _risen stays false during the rise, so Update would otherwise start the
    // sequence again on the next frame.
    OntheDish = false;
    Log::Info("우물 동작 확인");
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("DeepAmbient", 1.0f, true);
    if (go_Dish) Destroy(go_Dish.get());
    go_Dish = nullptr;
    StartCoroutine(SoulUpperCoroutine());
}

Sequence Well::SoulUpperCoroutine() {
    Ref<Soul> soul = _Soul;
    if (!soul) co_return;
    const Vector3 p = soul->transform()->localPosition();
    soul->ActiveMusicbox(nullptr, true);
    float r = 0.0f;
    while (r < 1.0f) {
        // At 0.5 per second r reaches 1 in two seconds. A 0.1 s frame adds 0.05, which lifts the
        // soul 0.075 m when upperY is 1.5. The height is always worked out from the start point p,
        // so steps do not add up errors, and min() stops the last one at upperY.
        r += Time::deltaTime * kRisePerSecond;
        if (!soul) co_return;  // freed and gone mid-rise
        soul->transform()->SetLocalPosition(p + Vector3(0, upperY, 0) * std::min(r, 1.0f));
        co_await NextFrame();
    }
    Log::Info("영혼 등장");
    // Done for good. The behaviour stays enabled: a disabled one gets no contacts, and
    // whatever is thrown in later must still come back out.
    _risen = true;
}
