/*
 * Spawns short-lived sparks on a timer and logs each stage of their lives. The spawner's Start
 * sets off two independent timers, the spawn sequence and the delayed report, so the report can
 * come while sparks are still being made. Sparks keep a static count of the living, which the
 * report shows beside the spawner's own total.
 */
#include "CoreDemo.h"

namespace exposure::demo {

EXPOSURE_REGISTER(DemoSpawner)
EXPOSURE_REGISTER(DemoSpark)

void DemoSpawner::Reflect(TypeBuilder<DemoSpawner>& t) {
    t.Field("m_Template", &DemoSpawner::m_Template)
        .Field("m_Interval", &DemoSpawner::m_Interval)
        .Field("m_Count", &DemoSpawner::m_Count)
        .Field("m_ReportDelay", &DemoSpawner::m_ReportDelay)
        .Field("tf_SpawnPoint", &DemoSpawner::tf_SpawnPoint)
        .Method("Report", &DemoSpawner::Report);
}

void DemoSpawner::Start() {
    _template = Resources::Load(m_Template);
    Log::Info("core demo: spawner '{}' started at frame {}", gameObject()->name(), Time::frameCount);
    StartCoroutine(SpawnCoroutine());
    // Looked up by the name registered in Reflect, so the two strings must match.
    Invoke("Report", m_ReportDelay);
}

Sequence DemoSpawner::SpawnCoroutine() {
    for (int i = 0; i < m_Count; ++i) {
        // The wait precedes each spawn: at 0.5 s and 3 sparks they come due near 0.5, 1.0 and 1.5
        // s, at x offsets 0, 1 and 2.
        co_await WaitForSeconds(m_Interval);
        if (!_template) co_return;
        Vector3 at = tf_SpawnPoint ? tf_SpawnPoint->position() : transform()->position();
        GameObject* spark = Instantiate(*_template, at + Vector3(static_cast<float>(i), 0, 0), Quaternion::identity());
        if (!spark) co_return;
        spark->SetName("Spark" + std::to_string(++_spawned));
        Log::Info("core demo: spawned {} at {:.2f} s", spark->name(), Time::time);
    }
    co_await PulseCoroutine();
    Log::Info("core demo: all {} sparks spawned", _spawned);
}

Sequence DemoSpawner::PulseCoroutine() {
    for (int beat = 1; beat <= 2; ++beat) {
        co_yield beat;
        co_await WaitForSecondsRealtime(0.1f);
        Log::Info("core demo: pulse {}", beat);
    }
}

void DemoSpawner::Report() {
    Log::Info("core demo: report at {:.2f} s: {} spawned, {} alive", Time::time, _spawned, DemoSpark::alive);
}

void DemoSpark::Reflect(TypeBuilder<DemoSpark>& t) { t.Field("m_LifeTime", &DemoSpark::m_LifeTime); }

void DemoSpark::Start() {
    ++alive;
    Destroy(gameObject(), m_LifeTime);
}

void DemoSpark::OnDestroy() {
    // A spark destroyed before its Start was never counted, so it must not be subtracted.
    if (started()) --alive;
    Log::Info("core demo: {} faded", gameObject()->name());
}

}  // namespace exposure::demo
