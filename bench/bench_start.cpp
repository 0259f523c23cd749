// How long the game takes from exec to exit for a headless two-frame run: the dynamic loader,
// the start-up (content, profile, first scene) and the shut-down, as a script or a test that
// starts the game many times pays it.
//
//   bench_start [--runs N] [--app PATH]
//
// Each run is a fresh process; the first run of each kind is not counted (page cache). "first
// start" runs in an empty data directory each time (the profile is made), "later starts" in one
// kept directory (the profile is read). Wall time per run, median and 99th percentile, and the
// processor time the children used.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/stats.h"

extern char** environ;

namespace {

double ChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Wall milliseconds of one run, or a negative figure when the game failed.
double RunOnce(const std::string& app, const std::string& dataDir) {
    std::vector<std::string> args = {app, "--headless", "--frames", "2", "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawn(&pid, app.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (err != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", app.c_str(), std::strerror(err));
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s exited with status %d\n", app.c_str(), status);
        return -1;
    }
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Figures {
    double median = 0, p99 = 0, cpu = 0;
    bool ok = true;
};

template <typename NextDir>
Figures Measure(const std::string& app, int runs, NextDir nextDir) {
    Figures f;
    if (RunOnce(app, nextDir()) < 0) f.ok = false;  // warms the page cache, not counted
    std::vector<double> walls;
    const double cpu0 = ChildCpuMs();
    for (int i = 0; i < runs && f.ok; ++i) {
        const double ms = RunOnce(app, nextDir());
        if (ms < 0) f.ok = false;
        walls.push_back(ms);
    }
    f.cpu = (ChildCpuMs() - cpu0) / runs;
    f.median = bench::Quantile(walls, 0.5);
    f.p99 = bench::Quantile(walls, 0.99);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 40;
    std::string app = MERGETD_APP;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--app")) app = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: bench_start [--runs N] [--app PATH]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::temp_directory_path() / ("bench_start." + std::to_string(getpid()));
    fs::create_directories(root, ec);
    int fresh = 0;
    const Figures first = Measure(app, runs, [&] {
        const fs::path d = root / ("fresh" + std::to_string(fresh++));
        fs::create_directories(d, ec);
        return d.string();
    });
    const std::string kept = (root / "kept").string();
    fs::create_directories(kept, ec);
    const Figures later = Measure(app, runs, [&] { return kept; });
    fs::remove_all(root, ec);
    if (!first.ok || !later.ok) return 1;
    std::printf("headless two-frame run of %s, %d runs each; times in ms\n\n", app.c_str(), runs);
    std::printf("| start | wall median | wall p99 | processor per run |\n|---|---:|---:|---:|\n");
    std::printf("| first start (empty data directory) | %.1f | %.1f | %.1f |\n", first.median,
                first.p99, first.cpu);
    std::printf("| later starts (profile kept) | %.1f | %.1f | %.1f |\n", later.median, later.p99,
                later.cpu);
    return 0;
}
