#include "platform/core/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "platform/core/log.h"

extern char** environ;

namespace engine {

namespace {
bool g_Quit = false;
bool g_OpensLinks = false;

bool LooksLikeWebLink(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
    return true;
}
}  // namespace

int Application::targetFrameRate = 60;
int Application::sleepTimeout = 0;

void Application::Quit() {
    g_Quit = true;
}
bool Application::quitRequested() {
    return g_Quit;
}
void Application::ResetQuit() {
    g_Quit = false;
}

void Application::SetOpensLinks(bool opens) {
    g_OpensLinks = opens;
}
bool Application::opensLinks() {
    return g_OpensLinks;
}

bool Application::OpenURL(const std::string& url) {
    if (!LooksLikeWebLink(url)) {
        Log::Warning("[APP] Refusing to open a link that is not http(s): " + url);
        return false;
    }
    if (!g_OpensLinks) {
        Log::Warning("[APP] Link not opened (no window session to open it in): " + url);
        return false;
    }
    // Openers started earlier are reaped here, so none lingers as a zombie for long.
    static std::vector<pid_t> openers;
    std::erase_if(openers, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
    // The link is one argument of the opener, never a shell command line.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
        Log::Warning("[APP] No browser opener (xdg-open) is available");
        return false;
    }
    openers.push_back(pid);
    return true;
}

}  // namespace engine
