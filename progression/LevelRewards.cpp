#include "progression/GameManager.h"

// Nothing is granted yet: the reward tables and their dialogs come with the rewards, and until
// then a finished level has nothing to show.
void GameManager::RewardClear() {}
void GameManager::FixedReward(int) {}
void GameManager::RandomReward(int, bool, bool) {}
bool GameManager::UpdataRewardUi() {
    return false;
}
