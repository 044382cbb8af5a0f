/*
 * Runs a fixture that can be used once. Func checks the held item and the gates, then sets done,
 * and ShowState derives the visible state from that flag. Init calls ShowState too, so a fixture
 * already marked done in the scene looks used from the start.
 */
#include "world/GateFixture.h"

#include "engine/audio/Audio.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(GateFixture)

void GateFixture::Reflect(TypeBuilder<GateFixture>& t) {
    t.Base<ExpandObject>()
        .Field("go_done", &GateFixture::go_done)
        .Field("go_undone", &GateFixture::go_undone)
        .Field("tf_Moving", &GateFixture::tf_Moving)
        .Field("m_DoneRotation", &GateFixture::m_DoneRotation)
        .Field("cs_RequiredManager", &GateFixture::cs_RequiredManager)
        .Field("done", &GateFixture::done);
}

void GateFixture::Init() {
    ExpandObject::Init();
    _source = GetComponent<AudioSource>();
    ShowState();
}

bool GateFixture::Func(const std::string& name) {
    if (done || !IsInteract(name)) return false;
    if (cs_RequiredManager && !cs_RequiredManager->ActionObject()) return false;
    // Its own gate is asked last, once the item fits and the required task agrees.
    if (_progressObject && !_progressObject->ActionObject()) return false;
    done = true;
    ShowState();
    if (_source) _source->Play();
    return true;
}

void GateFixture::ShowState() {
    for (const Ref<GameObject>& go : go_done)
        if (go) go->SetActive(done);
    for (const Ref<GameObject>& go : go_undone)
        if (go) go->SetActive(!done);
    // The unused pose is not written, so the part keeps its placed rotation until done.
    if (tf_Moving && done) tf_Moving->SetLocalEulerAngles(m_DoneRotation);
}
