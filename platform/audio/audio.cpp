/*
 * Generates simple sounds from lists of tones, mixes volumes through a tree of groups, and tracks
 * the voices that sources are playing. A source asks the system for a voice; the system starts it
 * on the device if there is one and keeps its own clock either way, so playback state and timing
 * also work without a device. Each presentation update advances those clocks, drops finished
 * voices and sends the current gain to the rest. A voice's gain combines the source volume, its
 * own scale and the product of the group volumes up to the root.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- synthesis ---

namespace Synth {
namespace {
// At least one sample, so Render does not divide by zero and a clip has some length. Make and
// Render both count with it, which keeps the stated length in step with the data: 0.5 s at 44100
// gives 22050.
int SampleCount(const Tone& t, int sampleRate) {
    return std::max(1, static_cast<int>(t.seconds * static_cast<float>(sampleRate)));
}

// Writes the tones back to back as 16-bit mono. The same tones, rate and seed give the same
// samples.
void Render(const std::vector<Tone>& tones, int sampleRate, uint32_t seed,
            std::vector<int16_t>& samples) {
    size_t total = 0;
    for (const Tone& t : tones) total += static_cast<size_t>(SampleCount(t, sampleRate));
    samples.resize(total);
    int16_t* out = samples.data();
    // The shift-and-xor generator below would stay at 0 forever if started there. Its state
    // carries over between tones, so two noise tones in a row differ.
    uint32_t rng = seed ? seed : 1;
    const double perSample = 1.0 / static_cast<double>(sampleRate);
    for (const Tone& t : tones) {
        const int n = SampleCount(t, sampleRate);
        // Frequency change per sample: 400 to 800 Hz over 1000 samples adds 0.4 Hz each.
        const double glide = static_cast<double>(t.endHz - t.startHz) / n;
        const float attackRate = t.attack > 0 ? 1.0f / t.attack : 0.0f;
        const float releaseRate = t.release > 0 ? 1.0f / t.release : 0.0f;
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            const float time = static_cast<float>(i * perSample);
            const double hz = t.startHz + glide * i;
            // Phase is summed step by step, in cycles, so the wave stays continuous while the
            // frequency glides.
            phase += hz * perSample;
            // Kept in 0..1, which the square and triangle formulas rely on; floor also brings a
            // negative phase back into range.
            if (phase >= 1.0 || phase < 0.0) phase -= std::floor(phase);
            float v = 0;
            switch (t.wave) {
                case Wave::Sine:
                    v = static_cast<float>(std::sin(phase * 6.283185307179586));
                    break;
                case Wave::Square:
                    v = phase < 0.5 ? 0.7f : -0.7f;
                    break;
                case Wave::Triangle:
                    // Falls from 1 at phase 0 to -1 at 0.5 and climbs back.
                    v = static_cast<float>(4 * std::abs(phase - 0.5) - 1);
                    break;
                case Wave::Noise:
                    rng ^= rng << 13;
                    rng ^= rng >> 17;
                    rng ^= rng << 5;
                    // The low 16 bits map to the range from -1 to just under 1.
                    v = static_cast<float>(rng & 0xFFFF) / 32768.0f - 1.0f;
                    break;
            }
            float env = 1;
            if (time < t.attack) env = time * attackRate;
            const float left = t.seconds - time;
            // The smaller of the two ramps wins, so in a tone too short for both, attack and
            // release meet without a jump. With a release of 0.1, having 0.05 s left gives 0.5.
            if (left < t.release) env = std::min(env, left * releaseRate);
            // Clamped so that the scaled value fits into 16 bits even with a volume above 1.
            const float s = std::clamp(v * env * t.volume, -1.0f, 1.0f);
            *out++ = static_cast<int16_t>(s * 32767.0f);
        }
    }
}
}  // namespace

std::shared_ptr<AudioClip> Make(const std::string& name, const std::vector<Tone>& tones,
                                int sampleRate, uint32_t seed) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = sampleRate;
    int total = 0;
    for (const Tone& t : tones) total += SampleCount(t, sampleRate);
    clip->lengthSeconds = static_cast<float>(total) / static_cast<float>(sampleRate);
    // Samples are made only when this function is called, while the length is known at once. It
    // captures its own copy of the tones, so the caller's list may go away.
    clip->synthesize = [tones, sampleRate, seed](std::vector<int16_t>& samples) {
        Render(tones, sampleRate, seed, samples);
    };
    return clip;
}
}  // namespace Synth

// --- mixer ---

AudioMixer::AudioMixer() {
    m_Groups["Master"] = MixerGroup{"Master", "", 0, false};
    AddGroup("Music");
    AddGroup("SFX");
    Expose("MasterVolume", "Master");
    Expose("MusicVolume", "Music");
    Expose("SFXVolume", "SFX");
}

// Adding an existing name resets that group to 0 dB and unmuted. Master gets no parent, which is
// what ends the walk in Gain.
void AudioMixer::AddGroup(const std::string& name, const std::string& parent) {
    m_Groups[name] = MixerGroup{name, name == "Master" ? "" : parent, 0, false};
    ++m_Version;
}

// The group is looked up when the parameter is used, so it may be added later.
void AudioMixer::Expose(const std::string& parameter, const std::string& group) {
    m_Exposed[parameter] = group;
}

bool AudioMixer::SetFloat(const std::string& parameter, float db) {
    auto it = m_Exposed.find(parameter);
    if (it == m_Exposed.end()) return false;
    auto g = m_Groups.find(it->second);
    if (g == m_Groups.end()) return false;
    // clamp would let NaN through and it would then spread into every gain, so it is treated as
    // silence.
    if (std::isnan(db)) db = -80.0f;
    g->second.volumeDb = std::clamp(db, -80.0f, 20.0f);
    ++m_Version;
    return true;
}

// On failure db keeps the caller's value. After a SetFloat out of range this returns the clamped
// one.
bool AudioMixer::GetFloat(const std::string& parameter, float& db) const {
    auto it = m_Exposed.find(parameter);
    if (it == m_Exposed.end()) return false;
    auto g = m_Groups.find(it->second);
    if (g == m_Groups.end()) return false;
    db = g->second.volumeDb;
    return true;
}

// 0 dB is a gain of 1, the level groups start with.
bool AudioMixer::ClearFloat(const std::string& parameter) {
    return SetFloat(parameter, 0.0f);
}

const MixerGroup* AudioMixer::FindGroup(const std::string& name) const {
    auto it = m_Groups.find(name);
    return it == m_Groups.end() ? nullptr : &it->second;
}

// Twenty decibels are a factor of ten: -20 gives 0.1 and 20 gives 10. The bottom of the range is
// cut to exact silence.
float AudioMixer::DbToLinear(float db) {
    if (db <= -80.0f) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float AudioMixer::LinearToDb(float linear) {
    // 0.0001 is exactly -80 dB, so both conversions share one floor, and zero or negative input
    // stays out of the logarithm.
    if (linear <= 0.0001f) return -80.0f;
    return 20.0f * std::log10(linear);
}

// Multiplies the gains from the group up to its root: -20 dB under a Master at -20 dB gives 0.01.
// One muted group on the way silences the result, and an unknown group plays through Master.
float AudioMixer::Gain(const std::string& group) const {
    const MixerGroup* g = FindGroup(group);
    if (!g) g = FindGroup("Master");
    float gain = 1;
    // The depth limit ends the walk if parents form a loop.
    for (int depth = 0; g && depth < 16; ++depth) {
        if (g->mute) return 0;
        gain *= DbToLinear(g->volumeDb);
        g = g->parent.empty() ? nullptr : FindGroup(g->parent);
    }
    return gain;
}

// --- source ---

void AudioSource::OnCreate() {
    if (playOnAwake && clip) Play();
}

// Replaces the source's main voice and leaves its one-shots sounding, whereas Stop ends both.
void AudioSource::Play() {
    if (!clip) return;
    Audio::system().StopSource(*this, false);
    Audio::system().Play(*this, clip, loop, 1, false);
}

void AudioSource::Stop() {
    if (Engine::exists())
        if (AudioSystem* s = Engine::instance().FindService<AudioSystem>())
            s->StopSource(*this, true);
}

// Adds a voice on top of whatever is playing, so repeated calls overlap. These voices do not count
// for isPlaying or time.
void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Audio::system().Play(*this, std::move(oneShot), false, volumeScale, true);
}

bool AudioSource::isPlaying() const {
    if (!Engine::exists()) return false;
    AudioSystem* s = Engine::instance().FindService<AudioSystem>();
    return s && s->IsPlaying(*this);
}

float AudioSource::time() const {
    if (!Engine::exists()) return 0;
    AudioSystem* s = Engine::instance().FindService<AudioSystem>();
    return s ? s->Time(*this) : 0;
}

// --- system ---

float AudioSystem::GainOf(const Voice& v) const {
    const AudioSource* s = v.source.get();
    if (!s || s->mute) return 0;
    return std::clamp(s->volume, 0.0f, 1.0f) * v.volumeScale * mixer.Gain(s->outputGroup);
}

// The clip must not be null. The returned index holds only until voices are removed, since removal
// shifts those behind it.
int AudioSystem::Play(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool loop,
                      float volumeScale, bool oneShot) {
    Voice v;
    v.source.Reset(&source);
    v.clip = std::move(clip);
    v.loop = loop;
    v.oneShot = oneShot;
    v.volumeScale = volumeScale;
    // Source and scale have to be set by now, because GainOf reads them for the starting volume.
    if (m_Device) v.deviceVoice = m_Device->Start(*v.clip, loop, GainOf(v), source.pitch);
    m_Voices.push_back(std::move(v));
    return static_cast<int>(m_Voices.size()) - 1;
}

void AudioSystem::StopSource(const AudioSource& source, bool oneShotsToo) {
    std::erase_if(m_Voices, [&](const Voice& v) {
        const bool match = v.source.get() == &source && (oneShotsToo || !v.oneShot);
        // The device voice is stopped before its entry goes, as the entry holds the only id for it
        // here.
        if (match && m_Device && v.deviceVoice >= 0) m_Device->Stop(v.deviceVoice);
        return match;
    });
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    for (const Voice& v : m_Voices)
        if (v.source.get() == &source && !v.oneShot) return true;
    return false;
}

// Seconds within the clip: wrapped for loops, capped at the length otherwise.
float AudioSystem::Time(const AudioSource& source) const {
    for (const Voice& v : m_Voices)
        if (v.source.get() == &source && !v.oneShot) {
            const float len = v.clip->length();
            return v.loop && len > 0 ? std::fmod(v.elapsed, len) : std::min(v.elapsed, len);
        }
    return 0;
}

void AudioSystem::OnEntityDestroyed(Entity& entity) {
    std::erase_if(m_Voices, [&](const Voice& v) {
        const AudioSource* s = v.source.get();
        // Voices whose source has already vanished are cleared along with those of this entity.
        const bool gone = !s || &s->entity() == &entity;
        if (gone && m_Device && v.deviceVoice >= 0) m_Device->Stop(v.deviceVoice);
        return gone;
    });
}

void AudioSystem::PresentationUpdate(float, float unscaledDt) {
    // Sound runs on real time: a paused game still finishes the click it just made.
    std::erase_if(m_Voices, [&](Voice& v) {
        const AudioSource* s = v.source.get();
        // Pitch scales the clock: at pitch 2 a 0.1 s frame covers 0.2 s of clip. The minimum keeps
        // time moving at a zero or negative pitch, so a voice that does not loop still ends.
        v.elapsed += unscaledDt * (s ? std::max(0.01f, s->pitch) : 1.0f);
        bool done = !s || (!v.loop && v.elapsed >= v.clip->length());
        if (!done && m_Device && v.deviceVoice >= 0) {
            // The device may finish a little before the clock does. For looping voices its report
            // is ignored.
            if (!m_Device->IsPlaying(v.deviceVoice) && !v.loop)
                done = true;
            else
                m_Device->SetGain(v.deviceVoice, GainOf(v));
        }
        // Also silences voices whose source is gone or whose clock ran out while the device was
        // still playing.
        if (done && m_Device && v.deviceVoice >= 0) m_Device->Stop(v.deviceVoice);
        return done;
    });
}

namespace Audio {
AudioSystem& system() {
    return Engine::instance().Service<AudioSystem>();
}
}  // namespace Audio

}  // namespace engine
