/*
 * Hands out instance ids, ends objects' lives and tells weak handles through the life block. Ids
 * count up from 1; 0 marks an object still waiting for AssignInstanceID.
 */
#include "engine/core/object.h"

#include "engine/core/runtime.h"

namespace Engine {
namespace {
uint32_t g_nextInstanceId = 1;  // main thread only
thread_local int t_deferredIds = 0;
}  // namespace

// A count and not a flag, so nested guards keep ids deferred until the outermost ends.
DeferredInstanceIds::DeferredInstanceIds() { ++t_deferredIds; }
DeferredInstanceIds::~DeferredInstanceIds() { --t_deferredIds; }

Object::Object() : m_instanceId(t_deferredIds ? 0 : g_nextInstanceId++) {}

void Object::AssignInstanceID() noexcept {
    if (m_instanceId == 0) m_instanceId = g_nextInstanceId++;
}

Object::~Object() {
    if (m_life) {
        // Remaining handles now read null; the last Ref to let go frees the block.
        m_life->object = nullptr;
        if (m_life->handles == 0) delete m_life;
    }
}

detail::LifeBlock* Object::Life() const {
    if (!m_life) m_life = new detail::LifeBlock{const_cast<Object*>(this), 0};
    return m_life;
}

void Object::DestroyNow() { delete this; }

void Object::Destroy(Object* object) {
    if (!object || object->m_destroyRequested) return;
    if (Runtime::IsPlaying()) {
        object->m_destroyRequested = true;
        Runtime::ScheduleDestroy(object);
    } else {
        DestroyImmediate(object);
    }
}

void Object::DestroyImmediate(Object* object) {
    if (!object) return;
    object->DestroyNow();
}

}  // namespace Engine
