/*
 * Runs a game in an SDL window: opens the window, renderer, fonts and sound, feeds SDL events to
 * the input system, and draws and paces frames. Create builds an Impl that owns the SDL objects,
 * and its destructor undoes whatever was set up, also when a later step fails. After that,
 * PollInput turns events into engine calls and Render builds a draw list, draws it, optionally
 * saves a screenshot and presents. Both work in output pixels with y pointing up, using the size
 * and ratio that UpdateScreenSize stores in Screen. Sound goes through MixerDevice, which the
 * engine's audio system holds only as a raw pointer.
 */
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <map>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"

namespace engine::sdl {

namespace {

// Letters, digits and function keys are mapped by offset, so Key must keep those three runs
// consecutive and in SDL's order. For example SDLK_c is SDLK_a + 2 and becomes Key::A + 2. A key
// with no mapping gives Key::None, which PollInput drops.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        default:
            return Key::None;
    }
}

// Voices on SDL_mixer channels; a voice id carries the channel and a generation so that a
// reused channel does not answer for an old voice.
class MixerDevice final : public IAudioDevice {
public:
    // Returns null when there is no usable sound device, and the game then runs silently. If only
    // the mixer fails, the audio subsystem started just before must be shut down here, because no
    // MixerDevice exists yet whose destructor would do it.
    static std::unique_ptr<MixerDevice> Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("[AUDIO] No sound device (") + SDL_GetError() +
                         "); playing silently");
            return nullptr;
        }
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            Log::Warning(std::string("[AUDIO] Cannot open the sound device (") + Mix_GetError() +
                         "); playing silently");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        auto d = std::unique_ptr<MixerDevice>(new MixerDevice());
        // The device may open with another rate, format or channel count than requested. ChunkFor
        // converts clips to the values read back here, so they must be known before the first
        // Start.
        Mix_QuerySpec(&d->m_Rate, &d->m_Format, &d->m_Channels);
        d->m_Generations.assign(static_cast<size_t>(Mix_AllocateChannels(32)), 0);
        return d;
    }
    // Playback stops first, since a playing channel still reads the chunks freed below. The mixer
    // closes only once its chunks are gone, and the audio subsystem goes last.
    ~MixerDevice() override {
        Mix_HaltChannel(-1);
        for (auto& [id, c] : m_Chunks) {
            // The sample buffer is freed separately because a chunk made by Mix_QuickLoad_RAW only
            // points at it. For chunks loaded from a file the buffer is null, which SDL_free
            // accepts.
            if (c.chunk) Mix_FreeChunk(c.chunk);
            SDL_free(c.buffer);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Returns a voice id, or -1 if the clip has no chunk or no channel is free. The id holds the
    // channel in the low 8 bits and the generation above: the first sound on channel 3 gets 1 << 8
    // | 3 = 259, the next one there 515. From then on Owns(259) is false, so a caller still
    // holding 259 cannot stop or change the newer sound.
    int Start(const AudioClip& clip, bool loop, float gain, float) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return -1;
        // Channel -1 asks for the first free one. The last argument counts extra repeats: -1 loops
        // forever, 0 plays once.
        const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= static_cast<int>(m_Generations.size())) return -1;
        // The volume belongs to the channel and outlasts a sound, so each start sets it again.
        Mix_Volume(ch, Volume(gain));
        return ch | (++m_Generations[static_cast<size_t>(ch)] << 8);
    }
    void SetGain(int voice, float gain) override {
        if (Owns(voice)) Mix_Volume(voice & 0xFF, Volume(gain));
    }
    void Stop(int voice) override {
        if (Owns(voice)) Mix_HaltChannel(voice & 0xFF);
    }
    bool IsPlaying(int voice) const override { return Owns(voice) && Mix_Playing(voice & 0xFF); }

private:
    MixerDevice() = default;
    // Rounds to the nearest mixer step and clamps: a gain of 0.5 gives 64 of 128, and gains above
    // 1 stay at 128.
    static int Volume(float gain) {
        return std::clamp(static_cast<int>(gain * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME);
    }
    // Negative ids are refused first, so the -1 from a failed Start can be passed to the other
    // methods without effect.
    bool Owns(int voice) const {
        const int ch = voice & 0xFF;
        return voice >= 0 && ch < static_cast<int>(m_Generations.size()) &&
               m_Generations[static_cast<size_t>(ch)] == (voice >> 8);
    }
    // Loads a clip on first use and caches it by clip id. In-memory samples are taken as mono
    // 16-bit and converted to the device format, while a clip without samples is read from its
    // file. Returns null on failure.
    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        auto it = m_Chunks.find(clip.id);
        if (it != m_Chunks.end()) return it->second.chunk;
        Loaded l;
        const std::vector<int16_t>& samples = clip.pcm();
        if (!samples.empty()) {
            SDL_AudioCVT cvt;
            // A result of 0 means that no conversion is needed and is still a success; only
            // negative values are errors.
            if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, m_Format,
                                  static_cast<Uint8>(m_Channels), m_Rate) >= 0) {
                cvt.len = static_cast<int>(samples.size() * sizeof(int16_t));
                // SDL converts in place, so the buffer needs room for the largest intermediate
                // size, len * len_mult. Going from 22050 Hz mono to 44100 Hz stereo, for instance,
                // makes 2000 bytes grow to about 8000.
                cvt.buf =
                    static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * cvt.len_mult));
                if (cvt.buf) {
                    std::memcpy(cvt.buf, samples.data(), static_cast<size_t>(cvt.len));
                    if (SDL_ConvertAudio(&cvt) == 0) {
                        // The chunk does not copy the samples, so the buffer is kept beside it and
                        // must live as long.
                        l.buffer = cvt.buf;
                        l.chunk = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.len_cvt));
                    } else {
                        SDL_free(cvt.buf);
                    }
                }
            }
        } else if (!clip.file.empty()) {
            l.chunk = Mix_LoadWAV(clip.file.c_str());
            if (!l.chunk)
                Log::Error("[AUDIO] Cannot read sound " + clip.file + ": " + Mix_GetError());
        }
        // Failures are cached too, with a null chunk, so a broken clip is tried and logged only
        // once.
        m_Chunks[clip.id] = l;
        return l.chunk;
    }
    struct Loaded {
        Mix_Chunk* chunk = nullptr;
        Uint8* buffer = nullptr;
    };
    std::map<uint64_t, Loaded> m_Chunks;
    std::vector<int> m_Generations;
    // m_Channels is the number of output channels of the device (2 for stereo), not the number of
    // mixer channels, which is the size of m_Generations.
    int m_Rate = 44100, m_Channels = 2;
    Uint16 m_Format = AUDIO_S16SYS;
};

}  // namespace

// Owns everything behind the window. Create it only after the SDL video and event subsystems have
// started, because its destructor shuts them down.
struct WindowBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextureRegistry> textures;
    std::shared_ptr<TtfFont> font;
    std::shared_ptr<TtfIconFont> icons;
    std::unique_ptr<SpriteTextures> sprites;
    std::unique_ptr<MixerDevice> audio;
    FrameRenderer frameRenderer;
    DrawList drawList;
    WindowOptions options;
    bool quit = false, screenshotTaken = false, software = false;
    std::string screenshotError;
    // Performance counter value at which the next frame is due; 0 until the first paced frame.
    Uint64 nextFrame = 0;
    int frames = 0;
    // SDL finger ids to small, reusable pointer ids.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;

    // Teardown runs from users to what they use. The audio system lets go of its raw device
    // pointer before the device dies, and fonts, icons and sprites, which were built on the
    // renderer and the texture registry, go before both. Members may still be null when Create
    // gave up halfway.
    ~Impl() {
        if (Engine::exists())
            if (AudioSystem* a = Engine::instance().FindService<AudioSystem>())
                a->SetDevice(nullptr);
        audio.reset();
        // The global is cleared only if it still refers to this object's icons, so a set installed
        // by someone else stays. The font below is treated the same way.
        if (Icons::current() == icons.get()) Icons::SetCurrent(nullptr);
        // Others may share ownership and keep the object alive after the reset, so it is detached
        // explicitly while the renderer still exists.
        if (icons) icons->Detach();
        icons.reset();
        if (&Fonts::current() == font.get()) Fonts::SetCurrent(nullptr);
        if (font) font->Detach();
        font.reset();
        sprites.reset();
        textures.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Screen counts output pixels, while SDL reports the mouse in window units. On a high-DPI
    // display an 800 wide window may have 1600 pixels, giving a ratio of 2. A zero window width
    // falls back to 1 instead of dividing by it.
    void UpdateScreenSize() {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        SDL_GetWindowSize(window, &ww, &wh);
        Screen::SetSize(pw, ph);
        Screen::SetPixelRatio(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f);
    }
    // Scales window units to pixels and flips y, since SDL counts down from the top. With a ratio
    // of 2 and a height of 1200, (100, 50) becomes (200, 1100).
    glm::vec2 WindowToScreen(float x, float y) const {
        const float r = Screen::pixelRatio();
        return glm::vec2(x * r, static_cast<float>(Screen::height()) - y * r);
    }
    // Returns the pointer id of a finger. An unknown finger gets the lowest id not in use if
    // create is set, otherwise -1. With ids 0 and 2 taken, a new finger gets 1.
    int FingerId(SDL_TouchID t, SDL_FingerID f, bool create) {
        auto key = std::make_pair(t, f);
        auto it = fingers.find(key);
        if (it != fingers.end()) return it->second;
        if (!create) return -1;
        int id = 0;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [k, v] : fingers)
                if (v == id) taken = true;
            if (!taken) break;
        }
        fingers[key] = id;
        return id;
    }
};

WindowBackend::WindowBackend(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
WindowBackend::~WindowBackend() = default;

// Returns null and fills error if no text font, display, window or renderer can be had. Missing
// icons or sound do not stop it. Once impl exists, an early return cleans up through its
// destructor; before that, SDL must be shut down by hand.
std::unique_ptr<WindowBackend> WindowBackend::Create(const WindowOptions& options,
                                                     std::string& error) {
    const std::string fontPath = FindChineseFont(options.fontPath, error);
    if (fontPath.empty()) return nullptr;
    // Touches must not also arrive as mouse clicks unless the game asks for that.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Asks for linear filtering. SDL applies the hint to textures as they are created, so it is
    // set before any exist.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // With an unusable display SDL may settle for a driver that shows nothing; unless someone
    // asked for that driver, a run nobody can see is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string name = driver ? driver : "";
    // An empty SDL_VIDEODRIVER counts as not asked for.
    if ((name == "dummy" || name == "offscreen" || name == "evdev") && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = "cannot open a window: no usable display (SDL chose the '" + name + "' driver)";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (!options.forceSoftware)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    // Reached when software is forced and also when the accelerated renderer could not be created.
    if (!impl->renderer) {
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
        impl->software = true;
    }
    if (!impl->renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        impl->software = true;
    impl->textures = std::make_unique<TextureRegistry>();
    impl->font = TtfFont::Open(fontPath, impl->renderer, impl->textures.get(), error);
    if (!impl->font) return nullptr;
    Fonts::SetCurrent(impl->font);
    // Without the icon font the game still plays: its sprites draw their fallback shapes.
    std::string iconError;
    const std::string iconPath = FindIconFont(options.iconFontPath, iconError);
    if (!iconPath.empty())
        impl->icons = TtfIconFont::Open(iconPath, impl->renderer, impl->textures.get(), iconError);
    if (impl->icons)
        Icons::SetCurrent(impl->icons);
    else
        Log::Warning("[WINDOW] " + iconError + "; icons are drawn as shapes");
    impl->sprites = std::make_unique<SpriteTextures>(impl->renderer, impl->textures.get());
    impl->UpdateScreenSize();
    if (options.audio) impl->audio = MixerDevice::Open();
    auto backend = std::unique_ptr<WindowBackend>(new WindowBackend(std::move(impl)));
    backend->targetFrameRate = options.targetFrameRate;
    Engine::instance().Service<InputSystem>().mousePresent = true;
    // The audio system gets a plain pointer; Impl keeps ownership and withdraws it on destruction.
    if (backend->m_Impl->audio)
        Engine::instance().Service<AudioSystem>().SetDevice(backend->m_Impl->audio.get());
    Log::Info("[WINDOW] " + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()) + " pixels, " +
              (backend->m_Impl->software ? "software" : "accelerated") + " renderer, font " +
              fontPath + ", icons " +
              (backend->m_Impl->icons ? backend->m_Impl->icons->name() : std::string("none")));
    return backend;
}

bool WindowBackend::quitRequested() const {
    return m_Impl->quit;
}
bool WindowBackend::screenshotTaken() const {
    return m_Impl->screenshotTaken;
}
const std::string& WindowBackend::screenshotError() const {
    return m_Impl->screenshotError;
}
FrameRenderer& WindowBackend::frameRenderer() {
    return m_Impl->frameRenderer;
}
bool WindowBackend::software() const {
    return m_Impl->software;
}

// Drains the SDL queue and passes events on in arrival order. A resize updates Screen at once, so
// positions later in the same batch use the new size.
void WindowBackend::PollInput() {
    Impl& m = *m_Impl;
    InputSystem& input = Engine::instance().Service<InputSystem>();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                m.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    m.UpdateScreenSize();
                break;
            case SDL_MOUSEMOTION:
                // Mouse events that SDL made from touches carry this id and count only if the game
                // wants touches to act as a mouse.
                if (e.motion.which == SDL_TOUCH_MOUSEID && !input.simulateMouseWithTouches) break;
                input.PushMouseMove(m.WindowToScreen(static_cast<float>(e.motion.x),
                                                     static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID && !input.simulateMouseWithTouches) break;
                int b = -1;
                if (e.button.button == SDL_BUTTON_LEFT) b = 0;
                if (e.button.button == SDL_BUTTON_RIGHT) b = 1;
                if (e.button.button == SDL_BUTTON_MIDDLE) b = 2;
                if (b < 0) break;
                // The position goes first so that the press or release happens where the pointer
                // is now.
                input.PushMouseMove(m.WindowToScreen(static_cast<float>(e.button.x),
                                                     static_cast<float>(e.button.y)));
                input.PushMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: {
                float y = e.wheel.preciseY;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                // One notch is a tenth, as wheel axes commonly report it.
                input.PushWheel(y * 0.1f);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so holding a key gives one press and one release.
                if (e.key.repeat) break;
                if (Key k = MapKey(e.key.keysym.sym); k != Key::None)
                    input.PushKey(k, e.type == SDL_KEYDOWN);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Skips touches that SDL made from the mouse, which already arrive as mouse
                // events.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // Finger positions run from 0 to 1 with y down. On a 1600x1200 screen (0.25, 0.1)
                // becomes (400, 1080).
                const glm::vec2 p(e.tfinger.x * static_cast<float>(Screen::width()),
                                  (1.0f - e.tfinger.y) * static_cast<float>(Screen::height()));
                const int id =
                    m.FingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                // Only a finger-down creates an id, so a move or release of a finger whose press
                // was not seen ends here.
                if (id < 0) break;
                if (e.type == SDL_FINGERDOWN) {
                    input.PushTouchDown(id, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    input.PushTouchMove(id, p);
                } else {
                    input.PushTouchUp(id, p);
                    // Frees the id for the next finger, after the release that still needed it.
                    m.fingers.erase(std::make_pair(e.tfinger.touchId, e.tfinger.fingerId));
                }
                // Pointer 0 also drives the left mouse button; further fingers do not.
                if (input.simulateMouseWithTouches && id == 0) {
                    input.PushMouseMove(p);
                    if (e.type != SDL_FINGERMOTION)
                        input.PushMouseButton(0, e.type == SDL_FINGERDOWN);
                }
                break;
            }
            default:
                break;
        }
    }
}

// Draws one frame, presents it and waits until the next is due.
void WindowBackend::Render() {
    Impl& m = *m_Impl;
    m.UpdateScreenSize();
    m.drawList.spansForLargePolygons = m.software;
    m.drawList.keepStaticLayer = m.software;
    m.frameRenderer.Build(m.drawList, *m.font, m.sprites.get());
    // A software renderer draws into the window's surface: the flat solids go there directly.
    DrawToRenderer(m.renderer, m.drawList, *m.textures,
                   m.software ? SDL_GetWindowSurface(m.window) : nullptr);
    ++m.frames;
    // Frames count from 1. The picture is read before presenting, because the back buffer's
    // contents are undefined afterwards.
    if (!m.options.screenshotPath.empty() && !m.screenshotTaken &&
        m.frames >= m.options.screenshotFrame) {
        std::string err;
        if (!SaveRendererPng(m.renderer, Screen::width(), Screen::height(),
                             m.options.screenshotPath, err))
            m.screenshotError = err;
        // Set even if saving failed, so there is one attempt; screenshotError tells whether it
        // worked.
        m.screenshotTaken = true;
    }
    SDL_RenderPresent(m.renderer);

    // Frame pacing: sleep off what is left of the frame's share of a second.
    if (targetFrameRate > 0 && m.options.screenshotPath.empty()) {
        // Deadlines advance by a fixed period, so a slightly late frame is made up by a shorter
        // wait. With a period of 100 ticks and a deadline of 1000, arriving at 1050 waits until
        // 1100. Arriving at 1150 is more than a period late, so the schedule restarts at 1150
        // rather than rushing out frames to catch up. Runs with a screenshot path are not paced.
        const Uint64 freq = SDL_GetPerformanceFrequency();
        const Uint64 period = freq / static_cast<Uint64>(targetFrameRate);
        Uint64 now = SDL_GetPerformanceCounter();
        if (m.nextFrame == 0 || now > m.nextFrame + period) m.nextFrame = now;
        m.nextFrame += period;
        if (m.nextFrame > now) {
            const Uint64 waitMs = (m.nextFrame - now) * 1000 / freq;
            // SDL_Delay may oversleep, so it stops about a millisecond early and the loop below
            // spins up to the deadline. With 16.6 ms left it sleeps 15 and spins the rest.
            if (waitMs > 1) SDL_Delay(static_cast<Uint32>(waitMs - 1));
            while (SDL_GetPerformanceCounter() < m.nextFrame) {
            }
        }
    }
}

}  // namespace engine::sdl
