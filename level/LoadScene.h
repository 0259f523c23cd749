#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

// The loading screen: maps a level number to its level scene ("Level1", "Level2"...) and loads
// that scene in the background, keeping the screen up for at least m_minTime seconds.
class LoadScene : public engine::Component {
public:
    struct LevelInterval {
        int level1 = 0;  // first level number
        int level2 = 0;  // last level number, inclusive
    };

    bool isInit = false;
    engine::AudioMixer* gameMixer = nullptr;
    std::string masterVolumeParameter, sfxVolumeParameter, musicVolumeParameter;
    // One range per scene, written "first-last"; entry i belongs to scene "Level" + (i + 1).
    std::vector<std::string> m_zsLevelInterval;
    std::vector<LevelInterval> m_LevelInterval;
    float loadPro = 0;
    float m_minTime = 1.8f;
    float m_loadingTime = 0;
    std::shared_ptr<engine::AsyncOperation> AsyncOp;

    void OnCreate() override;
    void OnActivate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;

    void RebuildLevelIntervals();
    std::string GetLevelString(int level) const;
    // False (and nothing changes) when the level's scene is the active one.
    bool StartLoad(int level);
    // Writes each named mixer parameter (in dB) from a volume in [0, 1]; save does nothing here.
    void SetVolumes(float master, float sfx, float music, bool save);
    static float LogarithmicDbTransform(float volume);
};

// A button handler that loads a named scene or reloads the current one.
class SceneLoader : public engine::Component {
public:
    std::string sceneToLoadName = "LevelSelect";

    void LoadScene();
    void RestartCurrentScene();
};
