/*
 * Defines the destructor where entity.h is included, since destroying the roots needs Entity
 * complete.
 */
#include "platform/core/scene.h"

#include "platform/core/entity.h"

namespace engine {

Scene::~Scene() = default;

}  // namespace engine
