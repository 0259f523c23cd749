#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

// Sound data: mono 16-bit samples, either synthesized or decoded from a file by the backend.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    // Synthesized clips make their samples the first time a device asks for them through
    // `pcm()` (a headless run never does, and every start made two seconds of sound for
    // nothing); until then `lengthSeconds` holds their length.
    mutable std::vector<int16_t> samples;
    std::function<void(std::vector<int16_t>&)> synthesize;
    std::string file;  // when loaded from assets/ (the window backend decodes it)
    float lengthSeconds = 0;
    const std::vector<int16_t>& pcm() const {
        if (samples.empty() && synthesize) synthesize(samples);
        return samples;
    }
    float length() const {
        return !samples.empty()
                   ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                   : lengthSeconds;
    }
    // Unique per clip for the run: devices key their converted copies by it.
    const uint64_t id = NextId();

private:
    static uint64_t NextId() {
        static uint64_t next = 0;
        return ++next;
    }
};

// Short clips described at start-up until recorded sounds exist (their samples are made when a
// device first plays them).
namespace Synth {
enum class Wave { Sine, Square, Triangle, Noise };
struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440, endHz = 440;  // the pitch glides between them
    float seconds = 0.2f;
    float attack = 0.005f, release = 0.1f;  // envelope, seconds
    float volume = 0.6f;
};
// Tones one after another.
std::shared_ptr<AudioClip> Make(const std::string& name, const std::vector<Tone>& tones,
                                int sampleRate = 44100, uint32_t seed = 1);
}  // namespace Synth

// A volume bus; groups nest (a child's gain multiplies its parent's).
struct MixerGroup {
    std::string name;
    std::string parent;  // empty for the master group
    float volumeDb = 0;
    bool mute = false;
};

// Groups of sources with volumes in decibels, some exposed by parameter name so that settings
// screens can set them ("MasterVolume", "MusicVolume", "SFXVolume" by default).
class AudioMixer {
public:
    AudioMixer();
    // A group under a parent (the master group when empty); replaces a group of that name.
    void AddGroup(const std::string& name, const std::string& parent = "Master");
    // Exposes the volume of a group under a parameter name.
    void Expose(const std::string& parameter, const std::string& group);
    // False for an unknown parameter. Values are clamped to [-80, 20] dB.
    bool SetFloat(const std::string& parameter, float db);
    bool GetFloat(const std::string& parameter, float& db) const;
    bool ClearFloat(const std::string& parameter);  // back to 0 dB
    // The linear gain of a group, its parents included (unknown groups answer the master's).
    float Gain(const std::string& group) const;
    const MixerGroup* FindGroup(const std::string& name) const;
    uint32_t version() const { return m_Version; }

    static float DbToLinear(float db);
    static float LinearToDb(float linear);

private:
    std::map<std::string, MixerGroup> m_Groups;
    std::map<std::string, std::string> m_Exposed;
    uint32_t m_Version = 1;
};

// A device that plays voices (the window backend); headless runs have none and stay silent.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // Starts a voice; answers a device voice id or -1.
    virtual int Start(const AudioClip& clip, bool loop, float gain, float pitch) = 0;
    virtual void SetGain(int voice, float gain) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
};

class AudioSource final : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;  // 0..1
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    std::string outputGroup = "SFX";

    void Play();
    void Stop();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
    bool isPlaying() const;
    float time() const;  // seconds into the playing clip

    void OnCreate() override;
    void OnDeactivate() override { Stop(); }
};

// Follows every voice: its gain from the source and the mixer (each frame), and its end in
// real time (so that isPlaying turns false in headless runs too).
class AudioSystem final : public System {
public:
    AudioMixer mixer;
    void SetDevice(IAudioDevice* device) { m_Device = device; }
    IAudioDevice* device() const { return m_Device; }

    int Play(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool loop,
             float volumeScale, bool oneShot);
    void StopSource(const AudioSource& source, bool oneShotsToo);
    bool IsPlaying(const AudioSource& source) const;
    float Time(const AudioSource& source) const;
    size_t voiceCount() const { return m_Voices.size(); }
    void PresentationUpdate(float deltaTime, float unscaledDeltaTime) override;
    void OnEntityDestroyed(Entity& entity) override;

private:
    struct Voice {
        Ref<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        bool loop = false, oneShot = false;
        float volumeScale = 1, elapsed = 0;
        int deviceVoice = -1;
    };
    float GainOf(const Voice& v) const;
    std::vector<Voice> m_Voices;
    IAudioDevice* m_Device = nullptr;
};

namespace Audio {
AudioSystem& system();
inline AudioMixer& mixer() {
    return system().mixer;
}
}  // namespace Audio

}  // namespace engine
