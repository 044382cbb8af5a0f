#include <gtest/gtest.h>

#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "core/Setting.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Subscribes as soon as it wakes, as sound players of a new scene do.
class SoundChangeProbe : public Behaviour {
public:
    static void Reflect(TypeBuilder<SoundChangeProbe>&) {}
    static inline int heard = 0;
    void Awake() override { Setting::Action_SoundChanger().Add(this, [] { ++heard; }); }
};
EXPOSURE_REGISTER(SoundChangeProbe)

// The engine's quality statics are process-wide: put them back. (The notification and the
// saved records belong to each test's own world.)
class SettingsApply : public ::testing::Test {
protected:
    void TearDown() override {
        QualitySettings::SetQualityLevel(_level, true);
        QualitySettings::vSyncCount = _vsync;
        QualitySettings::antiAliasing = _aa;
        QualitySettings::targetFrameRate = _fps;
        RenderSettings::ambientLight = _ambient;
    }
    int _level = QualitySettings::GetQualityLevel();
    int _vsync = QualitySettings::vSyncCount;
    int _aa = QualitySettings::antiAliasing;
    int _fps = QualitySettings::targetFrameRate;
    Color _ambient = RenderSettings::ambientLight;
};

}  // namespace

TEST_F(SettingsApply, AppliesGraphicsAmbientAndVolumesThenNotifies) {
    ASSERT_GE(QualitySettings::levels().size(), 2u);
    TestWorld tw;
    DataSet& data = DataSet::Instance();
    // The level's own sample count and vertical sync must give way to the saved ones.
    data.GraphicSetValue = {0, 8, 1.0f, 1, 60};
    data.SettingValue.Volume = 0.3f;
    auto* a = tw.Add<AudioSource>("A");
    auto* b = tw.Add<AudioSource>("B");
    int raised = 0;
    float volumeSeen = -1;
    Setting::Action_SoundChanger().Add([&] {
        ++raised;
        volumeSeen = b->volume;
    });

    Setting::LoadInitializeSetting();
    EXPECT_TRUE(tw.log().Contains("!! 시작 - 그래픽 설정을 진행합니다."));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(QualitySettings::antiAliasing, 8);
    EXPECT_EQ(QualitySettings::vSyncCount, 0);
    EXPECT_EQ(QualitySettings::targetFrameRate, 60);
    EXPECT_FLOAT_EQ(RenderSettings::ambientLight.r, 50 / 255.0f);
    EXPECT_FLOAT_EQ(RenderSettings::ambientLight.a, 1.0f);
    EXPECT_FLOAT_EQ(a->volume, 0.3f);
    EXPECT_EQ(raised, 1);
    EXPECT_FLOAT_EQ(volumeSeen, 0.3f);  // subscribers read the volumes already applied
}

TEST_F(SettingsApply, FrameRateIsHeldBetween30And240) {
    TestWorld tw;
    struct Case {
        int saved, applied;
    };
    for (const auto& c : {Case{0, 30}, Case{-5, 30}, Case{30, 30}, Case{144, 144}, Case{240, 240}, Case{500, 240}}) {
        DataSet::Instance().GraphicSetValue.FPS = c.saved;
        Setting::LoadInitializeSetting();  // nobody listening: it still applies
        EXPECT_EQ(QualitySettings::targetFrameRate, c.applied) << c.saved;
    }
}

TEST_F(SettingsApply, ASceneChangeDropsTheOldSceneHandlersOnly) {
    SoundChangeProbe::heard = 0;
    {
        TestWorld first;
        DataSet::Instance();
        int old = 0;
        Setting::Action_SoundChanger().Add([&] { ++old; });
        // Handlers added while the new scene wakes survive the change.
        first.LoadSceneText(R"({"objects": [{"name": "Probe", "components": [{"type": "SoundChangeProbe"}]}]})");
        Setting::Action_SoundChanger().Invoke();
        EXPECT_EQ(old, 0);
        EXPECT_EQ(SoundChangeProbe::heard, 1);
        first.world().ResetActiveScene("Next");
        EXPECT_TRUE(Setting::Action_SoundChanger().empty());
    }
    // DataSet outlives the world; the next world is watched too.
    TestWorld second;
    DataSet::Instance();
    int later = 0;
    Setting::Action_SoundChanger().Add([&] { ++later; });
    second.world().ResetActiveScene("Again");
    Setting::Action_SoundChanger().Invoke();
    EXPECT_EQ(later, 0);
}
