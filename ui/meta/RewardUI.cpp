#include "ui/meta/RewardUI.h"

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "progression/GameManager.h"
#include "ui/meta/Example.h"

namespace TowerDefense::UI {

namespace {

void CarryOnWithTheLevel() {
    using TowerDefense::Level::LevelManager;
    if (!LevelManager::instanceExists() || !LevelManager::instance->waveManager) return;
    auto& waves = LevelManager::instance->waveManager->waves;
    if (!waves.empty() && waves[0]) waves[0]->publicSafelyBroadcastWaveCompletedEvent();
}

}  // namespace

std::string RewardUI::LineText(const std::string& name, int num, int type) {
    const std::string amount = " ×" + std::to_string(num);
    if (type == 1) return "徽章 " + name + amount;
    if (name == "UrbanMaterials") return "城建物资" + amount;
    if (name == "City") return "声望徽章" + amount;
    if (name == "post") return "岗位碎片" + amount;
    std::string shown = name;
    if (GameManager* gm = GameManager::instance.get()) {
        auto it = gm->TowerScienceDataDictionary.find("TowerScienceDataDictionary" + name);
        if (it != gm->TowerScienceDataDictionary.end() && !it->second.name.empty())
            shown = it->second.name;
    }
    return shown + "碎片" + amount;
}

void RewardUI::OpenUi(bool isbox) {
    m_isbox = isbox;
    m_Open = true;
    if (auto* sub = m_SubBtn.get()) sub->SetActive(true);
    if (auto* title = m_Title.get()) title->text = isbox ? "宝箱奖励" : "关卡奖励";
    InitUi();
    if (closeByItself && !isbox && engine::Engine::exists())
        engine::Engine::instance().Invoke(this, "OnBtn", &RewardUI::OnBtn, kSelfCloseSeconds);
}

void RewardUI::InitUi() {
    const GameManager* gm = GameManager::instance.get();
    const size_t count = gm ? gm->RewardDataList.size() : 0;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        engine::Label* line = m_Lines[i].get();
        if (!line) continue;
        line->entity().SetActive(i < count);
        if (i < count) {
            const auto& r = gm->RewardDataList[i];
            line->text = LineText(r.name, r.num, r.type);
        }
    }
}

void RewardUI::OnBtnSub() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    const std::string grant = "WatchTVWarn:" + std::to_string(gm->RandomRewardDataDictionaryId) +
                              ":" + (m_isbox ? "1" : "0");
    engine::Ref<RewardUI> self(this);
    Example::GatedReward(grant, [self] {
        if (RewardUI* popup = self.get()) popup->WatchTVWarn();
    });
}

// After the extra draw (granted by the journal): show the joined list, one draw per popup.
void RewardUI::WatchTVWarn() {
    InitUi();
    if (auto* sub = m_SubBtn.get()) sub->SetActive(false);
}

void RewardUI::OnBtn() {
    if (!m_Open) return;  // closed already (a tap before the self-close)
    const bool fromBox = m_isbox;
    Close();
    if (!fromBox) CarryOnWithTheLevel();
}

void RewardUI::Close() {
    m_Open = false;
    entity().SetActive(false);
}

bool RewardUI::isOpen() const {
    return m_Open && entity().activeInHierarchy();
}

}  // namespace TowerDefense::UI
