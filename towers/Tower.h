#pragma once
#include <string>

#include "platform/core/entity.h"

namespace TowerDefense::Towers {

// A tower on the field. So far it carries the authored identity that the profile reads from
// the library's templates; its placement, levels, damage and badge state come with the
// towers' own work.
class Tower : public engine::Component {
public:
    int TypeLevel = 0;
    int TypeIndex = 0;
    int CritProbability = 10;
    float CritMultiple = 1.15f;
    std::string towerName;
    std::string cnName;
    std::string HeadSprite;  // the portrait's sprite name
};

}  // namespace TowerDefense::Towers
