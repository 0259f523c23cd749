#pragma once
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace TowerDefense::Towers {

struct WeightedAudioClip {
    std::shared_ptr<const engine::AudioClip> clip;
    int weight = 1;
};

class WeightedAudioList {
public:
    std::vector<WeightedAudioClip> weightedItems;
    int m_WeightSum = -1;  // computed on first use

    // A clip drawn by weight; none when the list is empty or its weights add up to nothing.
    std::shared_ptr<const engine::AudioClip> WeightedSelection();
};

// Plays a clip drawn by weight on the audio source of its entity.
class RandomAudioSource : public engine::Component {
public:
    WeightedAudioList clips;
    bool playOnActivated = false;
    engine::Ref<engine::AudioSource> m_Source;

    void OnActivate() override;
    virtual void PlayRandomClip();
    virtual void PlayRandomClip(engine::AudioSource* source);
};

}  // namespace TowerDefense::Towers
