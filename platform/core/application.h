#pragma once
#include <string>

namespace engine {

// Application services the game asks of the platform.
class Application {
public:
    // Asks the main loop to stop after the current frame.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();

    // Opens an http(s) link in the user's browser without a shell; anything else is refused
    // (logged) and answers false. Only a window session with a person in front of it opens
    // links (SetOpensLinks); every other run logs the link it would have opened and answers
    // false, so tests, scripted and replayed runs never start an outside program.
    static bool OpenURL(const std::string& url);
    static void SetOpensLinks(bool opens);
    static bool opensLinks();

    // Frames per second the window paces itself to (-1: as fast as possible).
    static int targetFrameRate;
    // Seconds of inactivity before the screen may sleep; kNeverSleep keeps it awake.
    static constexpr int kNeverSleep = -1;
    static int sleepTimeout;
};

}  // namespace engine
