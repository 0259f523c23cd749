#include "platform/core/object.h"

namespace engine {

uint32_t ObjectTable::Acquire(Object* object) {
    // Slot 0 is never handed out, so a zeroed reference never resolves.
    uint32_t slot;
    if (!FreeSlots().empty()) {
        slot = FreeSlots().back();
        FreeSlots().pop_back();
    } else {
        slot = static_cast<uint32_t>(Slots().size());
        Slots().push_back(Slot{});
        // Every slot may be free at once: the free list grows with the table, here where an
        // object is made anyway, and never when one goes.
        if (FreeSlots().capacity() < Slots().capacity()) FreeSlots().reserve(Slots().capacity());
    }
    Slots()[slot].object = object;
    return slot;
}

void ObjectTable::Release(uint32_t slot) {
    Slot& s = Slots()[slot];
    s.object = nullptr;
    ++s.generation;
    FreeSlots().push_back(slot);
}

size_t ObjectTable::LiveCount() {
    return Slots().size() - 1 - FreeSlots().size();
}

Object::Object() : m_InstanceId(s_NextInstanceId++), m_Slot(ObjectTable::Acquire(this)) {}

Object::~Object() {
    ObjectTable::Release(m_Slot);
}

}  // namespace engine
