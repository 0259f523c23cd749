#pragma once
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "foundations/Singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "progression/DataStoreLoading.h"
#include "progression/EncryptedJsonSaver.h"

namespace Core::Game {

// The generic profile: a persistent singleton that owns the encrypted save file (the
// TDataStore) and the audio volumes kept in it.
template <class TGameManager, class TDataStore>
class GameManagerBase : public Core::Utilities::PersistentSingleton<TGameManager> {
public:
    static constexpr const char* k_SavedGameFile = "save";

    // Authored: the mixer and the names of its exposed volume parameters.
    engine::AudioMixer* gameMixer = nullptr;
    std::string masterVolumeParameter;
    std::string sfxVolumeParameter;
    std::string musicVolumeParameter;

    virtual void GetVolumes(float& master, float& sfx, float& music) {
        master = m_DataStore.masterVolume;
        sfx = m_DataStore.sfxVolume;
        music = m_DataStore.musicVolume;
    }

    // Without a mixer nothing happens at all, not even the save.
    virtual void SetVolumes(float master, float sfx, float music, bool save) {
        if (!gameMixer) return;
        auto apply = [this](const std::string& parameter, float volume) {
            if (!parameter.empty())
                gameMixer->SetFloat(parameter,
                                    LogarithmicDbTransform(std::clamp(volume, 0.0f, 1.0f)));
        };
        apply(masterVolumeParameter, master);
        apply(sfxVolumeParameter, sfx);
        apply(musicVolumeParameter, music);
        if (save) {
            m_DataStore.masterVolume = master;
            m_DataStore.sfxVolume = sfx;
            m_DataStore.musicVolume = music;
            SaveData();
        }
    }

    void OnBeforeFirstTick() override {}

    // Writes the data store. A failure is logged and play goes on; the previous file stays
    // as it was.
    virtual void SaveData() {
        if (!m_DataSaver) return;
        try {
            m_DataSaver->Save(m_DataStore);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[GAME] Failed to save data: ") + e.what());
        }
    }

    // Decibels for a volume in [0, 1]: ln(89 v + 1) / ln 90 * 80 - 80 (0 gives -80 dB, 1
    // gives 0 dB).
    static float LogarithmicDbTransform(float volume) {
        return std::log(89.0f * volume + 1.0f) / 4.4998097f * 80.0f - 80.0f;
    }

    void OnCreate() override {
        Core::Utilities::PersistentSingleton<TGameManager>::OnCreate();
        LoadData();
    }

    const TDataStore& dataStore() const { return m_DataStore; }

protected:
    // Loads the save file; a missing one is created, an unusable one is kept aside and
    // replaced by a fresh store (LoadOrResetDataStore).
    void LoadData() {
        m_DataSaver = std::make_unique<Core::Data::EncryptedJsonSaver<TDataStore>>(k_SavedGameFile);
        Core::Data::LoadOrResetDataStore(*m_DataSaver, m_DataStore, [this] { SaveData(); });
    }

    std::unique_ptr<Core::Data::JsonSaver<TDataStore>> m_DataSaver;
    TDataStore m_DataStore;
};

}  // namespace Core::Game
