/*
 * Checks mixer levels, the life of a playing voice and synthesized samples without any sound
 * hardware. For the voice test a fake device is plugged into the audio system, which calls it to
 * start, adjust and stop voices; the test reads the recorded gains and flags back by voice number.
 */
#include "platform/audio/audio.h"

#include <cmath>
#include <map>

#include "tests/support/fixture.h"

using namespace engine;

namespace {

class AudioTest : public mergetd::test::EngineTest {};

// Records what the audio system asks of a device.
class FakeDevice : public IAudioDevice {
public:
    std::map<int, float> gains;
    std::map<int, bool> playing;
    // Voice numbers count up from 0 and are not reused, so a test's first sound is voice 0.
    int next = 0;
    int Start(const AudioClip&, bool, float gain, float) override {
        gains[next] = gain;
        playing[next] = true;
        return next++;
    }
    void SetGain(int v, float g) override { gains[v] = g; }
    void Stop(int v) override { playing[v] = false; }
    // A voice ends here only through Stop, so the audio system has to time the clip itself. Asking
    // about a number that was not started throws.
    bool IsPlaying(int v) const override { return playing.at(v); }
};

// Gain is 10^(dB/20): -20 dB gives 0.1. From -80 down it is plain 0, and LinearToDb(0) gives -80
// back.
TEST_F(AudioTest, MixerParametersAreDecibelsOverNestedGroups) {
    AudioMixer m;
    struct Case {
        float db, linear;
    } cases[] = {{0, 1}, {-6.0206f, 0.5f}, {-20, 0.1f}, {-80, 0}, {-200, 0}, {6.0206f, 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.SetFloat("SFXVolume", c.db));
        EXPECT_NEAR(m.Gain("SFX"), c.linear, 1e-4f) << c.db;
    }
    float db = 0;
    ASSERT_TRUE(m.GetFloat("SFXVolume", db));
    EXPECT_EQ(db, 6.0206f);
    m.SetFloat("SFXVolume", -6.0206f);
    m.SetFloat("MasterVolume", -6.0206f);
    EXPECT_NEAR(m.Gain("SFX"), 0.25f, 1e-4f);  // the master scales every group
    EXPECT_NEAR(m.Gain("Music"), 0.5f, 1e-4f);
    EXPECT_FALSE(m.SetFloat("NoSuchVolume", 0));
    EXPECT_FALSE(m.GetFloat("NoSuchVolume", db));
    EXPECT_NEAR(AudioMixer::LinearToDb(0.5f), -6.0206f, 1e-3f);
    EXPECT_EQ(AudioMixer::LinearToDb(0), -80.0f);
}

TEST_F(AudioTest, SourcesPlayForTheClipLengthAndFollowTheMixer) {
    FakeDevice device;
    Audio::system().SetDevice(&device);
    auto clip = Synth::Make("beep", {Synth::Tone{Synth::Wave::Sine, 440, 440, 0.5f}});
    EXPECT_NEAR(clip->length(), 0.5f, 1e-3f);
    auto* src = engine->CreateEntity("speaker")->AddComponent<AudioSource>();
    src->clip = clip;
    src->volume = 0.5f;
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(device.gains[0], 0.5f, 1e-4f);
    Audio::mixer().SetFloat("SFXVolume", -6.0206f);
    RunFrames(1);
    // Source volume 0.5 times group gain 0.5; the frame lets the change reach a voice already
    // playing.
    EXPECT_NEAR(device.gains[0], 0.25f, 1e-4f);
    // Sound runs on real time: a paused game does not hold it.
    engine->SetTimeScale(0);
    // These frames must span more than the clip's 0.5 seconds.
    RunFrames(40);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_FALSE(device.playing[0]);
    // One-shots do not count as the source playing; destroying the source stops them.
    src->PlayOneShot(clip);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(Audio::system().voiceCount(), 1u);
    engine->Destroy(&src->entity());
    RunFrames(1);
    EXPECT_EQ(Audio::system().voiceCount(), 0u);
    // The device is a local, so the system must let go of it before the test returns.
    Audio::system().SetDevice(nullptr);
}

TEST_F(AudioTest, SynthesizedClipsStayInRange) {
    auto clip = Synth::Make("mix",
                            {Synth::Tone{Synth::Wave::Noise, 0, 0, 0.1f, 0, 0, 2.0f},
                             Synth::Tone{Synth::Wave::Square, 200, 800, 0.1f}},
                            22050);
    EXPECT_NEAR(clip->length(), 0.2f, 1e-6f);
    // Made on the device's first ask, and only then.
    EXPECT_TRUE(clip->samples.empty());
    // The tones follow one another: 0.1 s at 22050 Hz is 2205 samples, twice.
    EXPECT_EQ(clip->pcm().size(), 2u * 2205u);
    int peak = 0;
    // Widened to int first, so a sample of -32768 would count as 32768 and fail the limit below.
    for (int16_t s : clip->pcm()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 10000);
    EXPECT_LE(peak, 32767);
}

}  // namespace
