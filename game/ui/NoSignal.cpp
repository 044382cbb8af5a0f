/*
 * Runs a closing screen of static, sound and flicker that ends by loading the title. Show prepares
 * the frames and sound and starts the coroutine, which fades the canvas group out and in and then
 * changes scene. Update swaps the static on its own clock in unscaled time, while the fades use
 * game time, so a frozen game holds the flicker and the title load but not the static.
 */
#include "NoSignal.h"

#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "scenes/SceneLoader.h"

using namespace exposure;

EXPOSURE_REGISTER(NoSignal)

namespace {
constexpr float kNoiseVolume = 0.7f;       // factor on the effects volume
constexpr float kFlickerPerSecond = 2.0f;  // alpha change per game second: 0.5 s each way
constexpr int kFlickerCycles = 5;
// The static: a few small grey frames, stretched over the screen and swapped quickly.
constexpr int kNoiseWidth = 160;
constexpr int kNoiseHeight = 90;
constexpr int kNoiseFrames = 4;
constexpr float kNoiseFrameSeconds = 1.0f / 20.0f;

std::shared_ptr<Sprite> StaticFrame(uint32_t seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kNoiseWidth) * kNoiseHeight * 4);
    // xorshift can never leave 0, so the start value must not be 0; the seeds 1 to 4 used by Show
    // all meet this.
    uint32_t x = seed * 2654435761u + 1u;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // xorshift: cheap and the same every run
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const auto grey = static_cast<uint8_t>(x & 0xff);
        rgba[i] = rgba[i + 1] = rgba[i + 2] = grey;
        rgba[i + 3] = 255;
    }
    return Sprite::FromPixels(kNoiseWidth, kNoiseHeight, std::move(rgba));
}
}  // namespace

void NoSignal::Reflect(TypeBuilder<NoSignal>& t) { t.Field("img_Noise", &NoSignal::img_Noise); }

void NoSignal::Show() {
    // Once per run: a second call would hiss again and load the title twice.
    if (_flicker.IsRunning()) return;
    _canvasGroup = GetComponentInChildren<CanvasGroup>(true);
    _source = GetComponent<AudioSource>();
    gameObject()->SetActive(true);
    if (img_Noise && _noise.empty())
        for (int i = 0; i < kNoiseFrames; ++i) _noise.push_back(StaticFrame(static_cast<uint32_t>(i + 1)));
    if (_source) {
        _source->volume = kNoiseVolume * DataSet::Instance().SettingValue.Volume;
        _source->Play();
    }
    _flicker = StartCoroutine(FlickerCroutine());
}

void NoSignal::Update() {
    if (!img_Noise || _noise.empty()) return;
    _noiseClock += Time::unscaledDeltaTime;
    if (_noiseClock < kNoiseFrameSeconds) return;
    // Reset to zero instead of subtracting the interval, so a long frame of 0.2 s advances one
    // picture, not four.
    _noiseClock = 0.0f;
    _noiseFrame = (_noiseFrame + 1) % _noise.size();
    img_Noise->sprite = _noise[_noiseFrame];
}

Sequence NoSignal::FlickerCroutine() {
    float t = 1.0f;
    for (int cycle = 0; cycle < kFlickerCycles; ++cycle) {
        while (t > 0.0f) {
            // At 0.1 s per frame t falls by 0.2, so a fade takes five frames and a full cycle
            // about one second.
            t -= kFlickerPerSecond * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = Mathf::Clamp01(t);
            co_await NextFrame();
        }
        // Discards the overshoot below zero, so each rise starts from exactly 0.
        t = 0.0f;
        while (t < 1.0f) {
            t += kFlickerPerSecond * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = Mathf::Clamp01(t);
            co_await NextFrame();
        }
    }
    ::SceneLoader::LoadLoaderScene(kTitleScene, nullptr);
}
