/*
 * Picks one clip from a weighted list and plays it on an audio source. Activation or a direct call
 * leads to the draw, whose weight sum is cached in the list; a missing source or an empty draw is
 * logged and nothing plays.
 */
#include "towers/RandomAudioSource.h"

#include "foundations/IListExtensions.h"
#include "platform/core/log.h"

namespace TowerDefense::Towers {

std::shared_ptr<const engine::AudioClip> WeightedAudioList::WeightedSelection() {
    if (weightedItems.empty()) return nullptr;
    // A negative sum means not computed yet. Weights 1 and 3 give 4, which is then kept, so items
    // changed later need m_WeightSum set negative again.
    if (m_WeightSum < 0) {
        m_WeightSum = 0;
        for (const WeightedAudioClip& item : weightedItems) m_WeightSum += item.weight;
    }
    // Clips authored without weight are as good as none: the draw would throw from inside a
    // shot, in the middle of the frame.
    if (m_WeightSum < 1) return nullptr;
    return Core::Extensions::IListExtensions::WeightedSelection(
               weightedItems, m_WeightSum, [](const WeightedAudioClip& c) { return c.weight; })
        .clip;
}

void RandomAudioSource::OnActivate() {
    if (!m_Source) m_Source = GetComponent<engine::AudioSource>();
    if (playOnActivated) PlayRandomClip();
}

void RandomAudioSource::PlayRandomClip() {
    if (!m_Source) m_Source = GetComponent<engine::AudioSource>();
    PlayRandomClip(m_Source.get());
}

void RandomAudioSource::PlayRandomClip(engine::AudioSource* source) {
    if (!source) {
        engine::Log::Error("[RANDOM AUDIO SOURCE] Missing audio source");
        return;
    }
    std::shared_ptr<const engine::AudioClip> clip = clips.WeightedSelection();
    if (!clip) {
        engine::Log::Error("[RANDOM AUDIO SOURCE] Missing audio clips");
        return;
    }
    source->clip = clip;
    source->Play();
}

}  // namespace TowerDefense::Towers
