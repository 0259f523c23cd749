/*
 * Turns a level number into a scene name through ranges parsed from text, then loads that scene in
 * the background. StartLoad begins the load with activation held back, and OnTick releases it once
 * enough progress and the minimum display time are both reached. Volumes are converted to decibels
 * on their way to the mixer. SceneLoader uses none of this and loads a scene directly by name.
 */
#include "level/LoadScene.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/persistence/persistence.h"

namespace {

// Whole-text integer; surrounding white space allowed.
bool ParseInt(const std::string& text, int& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so an old error left here would reject a good number.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // Where long is 64 bits wide, a number too large for int is caught by the comparisons; where
    // it is 32, by errno.
    if (end == s || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

void LoadScene::OnCreate() {
    RebuildLevelIntervals();
}

void LoadScene::OnActivate() {
    m_loadingTime = 0;
}

void LoadScene::RebuildLevelIntervals() {
    m_LevelInterval.clear();
    for (const std::string& text : m_zsLevelInterval) {
        std::vector<std::string> parts;
        size_t start = 0;
        // Runs one step past the last character so that the final part is stored too: "1-20" gives
        // "1" and "20".
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '-') {
                parts.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        if (parts.size() != 2) continue;
        LevelInterval interval;
        if (!ParseInt(parts[0], interval.level1) || !ParseInt(parts[1], interval.level2)) {
            engine::Log::Error("LoadScene: the level range '" + text +
                               "' is not two whole numbers; skipped");
            continue;
        }
        m_LevelInterval.push_back(interval);
    }
}

std::string LoadScene::GetLevelString(int level) const {
    // The first range holding the level wins: with "1-20" and "21-40", level 25 matches at i = 1
    // and gives "Level2".
    for (size_t i = 0; i < m_LevelInterval.size(); ++i)
        if (m_LevelInterval[i].level1 <= level && level <= m_LevelInterval[i].level2)
            return "Level" + std::to_string(i + 1);
    return "Level1";
}

// Answers true also while an earlier load is still running, whatever level that one was for; a
// missing scene answers false.
bool LoadScene::StartLoad(int level) {
    engine::Engine& eng = engine::Engine::instance();
    // An inactive loading screen has not had its creation step yet.
    if (m_LevelInterval.empty()) RebuildLevelIntervals();
    const std::string name = GetLevelString(level);
    if (eng.activeSceneName() == name) return false;
    // A second request while this screen is loading would queue a load that never activates.
    if (AsyncOp && !AsyncOp->isDone()) return true;
    if (!eng.HasScene(name)) {
        engine::Log::Error("LoadScene: no scene named '" + name + "' for level " +
                           std::to_string(level));
        return false;
    }
    entity().SetActive(true);
    AsyncOp = eng.LoadSceneAsync(name);
    AsyncOp->allowSceneActivation = false;
    return true;
}

// Starts a load by itself only in SampleScene, from the saved level; a closed store or a negative
// number counts as level 0.
void LoadScene::OnBeforeFirstTick() {
    if (engine::Engine::instance().activeSceneName() != "SampleScene") return;
    int level = engine::PersistenceOpen() ? engine::Prefs().GetInt("m_level", 0) : 0;
    if (level < 0) level = 0;
    StartLoad(level);
}

void LoadScene::OnTick() {
    m_loadingTime += engine::Time::deltaTime();
    const float p = AsyncOp ? AsyncOp->progress() : loadPro;
    loadPro = p;
    if (p >= 0.9f) {
        loadPro = 1.0f;
    } else if (!(p > 0.99f)) {
        return;
    }
    // With the default minimum of 1.8 seconds, a load that reaches 0.9 after half a second still
    // waits here for the rest.
    if (m_loadingTime > m_minTime) {
        loadPro = 1.0f;
        if (AsyncOp) AsyncOp->allowSceneActivation = true;
    }
}

void LoadScene::SetVolumes(float master, float sfx, float music, bool) {
    if (!gameMixer) return;
    auto apply = [this](const std::string& parameter, float volume) {
        if (!parameter.empty())
            gameMixer->SetFloat(parameter, LogarithmicDbTransform(std::clamp(volume, 0.0f, 1.0f)));
    };
    apply(masterVolumeParameter, master);
    apply(sfxVolumeParameter, sfx);
    apply(musicVolumeParameter, music);
}

// The divisor is the natural log of 90, so volume 1 gives 80 - 80 = 0 dB, volume 0 gives ln 1 = 0
// and thus -80 dB, and 0.5 gives about -12.1 dB.
float LoadScene::LogarithmicDbTransform(float volume) {
    return std::log(volume * 89.0f + 1.0f) / 4.4998097f * 80.0f - 80.0f;
}

void SceneLoader::LoadScene() {
    engine::Engine& eng = engine::Engine::instance();
    if (!eng.HasScene(sceneToLoadName)) {
        engine::Log::Error("SceneLoader: no scene named '" + sceneToLoadName + "'");
        return;
    }
    eng.LoadScene(sceneToLoadName);
}

void SceneLoader::RestartCurrentScene() {
    engine::Engine& eng = engine::Engine::instance();
    eng.LoadScene(eng.activeSceneName());
}
