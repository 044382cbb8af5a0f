#include "Fade.h"

#include "core/RequiredReferences.h"

#include "engine/scene/SceneLoader.h"
#include "engine/ui/Image.h"

using namespace exposure;

EXPOSURE_REGISTER(Fade)

namespace {
constexpr float kRevealWaitSeconds = 5.0f;  // game time a finished fade waits for its reveal
}  // namespace

void Fade::Reflect(TypeBuilder<Fade>& t) { t.Field("img_fade", &Fade::img_fade); }

void Fade::FadeSetting(bool fadein, float time, Color c) {
    std::shared_ptr<Template> overlay = Resources::Load("Prefabs/CanvasFade");
    if (go_FadeIn && overlay) {
        // Hidden and stopped now, so the old overlay neither shows nor finishes this frame.
        GameObject* old = go_FadeIn.get();
        old->SetActive(false);
        Destroy(old);
        go_FadeIn = nullptr;
    }
    if (!overlay) return;  // Resources::Load has logged it
    GameObject* go = Instantiate(*overlay);
    if (!go) return;
    go_FadeIn = go;
    if (Fade* fade = go->GetComponent<Fade>()) {
        fade->FadeStart(fadein, time, c);
    } else {
        Log::Error("Prefabs/CanvasFade 에 Fade 가 없습니다.");
    }
    // Assets are reference-counted: the old overlay's go with it, nothing more to release.
}

void Fade::Start() { RequireReferences(this, {{"img_fade", img_fade}}); }

void Fade::FadeStart(bool fadein, float time, Color c) {
    DontDestroyOnLoad(gameObject());
    StartCoroutine(FadeCroutine(fadein, time, c));
}

Sequence Fade::FadeCroutine(bool fadein, float time, Color c) {
    b_faded = false;
    const float start = fadein ? 0.0f : 1.0f;
    const float end = 1.0f - start;
    Color color(c.r, c.g, c.b, start);
    if (img_fade) img_fade->color = color;
    float elapsed = 0.0f;
    float ratio = 0.0f;
    do {
        elapsed += Time::unscaledDeltaTime;  // real time: fades run while the game is frozen
        ratio = time > 0.0f ? elapsed / time : 1.0f;
        color.a = start + (end - start) * Mathf::Clamp01(ratio);
        if (img_fade) img_fade->color = color;
        co_await NextFrame();
    } while (ratio < 1.0f);

    if (!fadein) {
        b_faded = true;
        Destroy(gameObject());
        co_return;
    }
    b_faded = true;
    // Callers have this long to start the reveal; the hold pauses while frozen.
    co_await WaitForSeconds(kRevealWaitSeconds);
    Destroy(gameObject());
}
