#pragma once
#include <optional>
#include <set>
#include <vector>

#include "platform/persistence/file_operations.h"

namespace mergetd_test {

// Thrown when the scripted process "dies": not a FileError, so no error handling of the
// code under test mistakes it for a reported failure.
struct SimulatedCrash {};

// Real file operations that can die before any step (a write dies half-way through) or
// answer one kind of step with an injected errno. Reads pass through until a crash.
class ScriptedFileOperations : public engine::PosixFileOperations {
public:
    enum class Step { Open, Write, Flush, Close, Rename, RenameNoReplace, SyncDirectory, Remove };

    // Dies on reaching the step with this number (0-based, counting mutating steps).
    int crashAt = -1;
    // The first step of this kind (after failSkip of them) fails with failCode.
    std::optional<Step> failStep;
    int failCode = 0;
    int failSkip = 0;

    int stepsTaken() const { return m_Count; }
    const std::vector<Step>& steps() const { return m_Steps; }

    ~ScriptedFileOperations() override {
        for (Handle h : m_Open) engine::PosixFileOperations::Close(h);
    }

    Handle OpenForWrite(const std::filesystem::path& path) override {
        Enter(Step::Open);
        const Handle h = engine::PosixFileOperations::OpenForWrite(path);
        m_Open.insert(h);
        return h;
    }
    void Write(Handle file, std::span<const std::uint8_t> bytes) override {
        if (Dies()) {
            engine::PosixFileOperations::Write(file, bytes.first(bytes.size() / 2));
            throw SimulatedCrash{};
        }
        Record(Step::Write);
        engine::PosixFileOperations::Write(file, bytes);
    }
    void Flush(Handle file) override {
        Enter(Step::Flush);
        engine::PosixFileOperations::Flush(file);
    }
    void Close(Handle file) override {
        if (Dies()) throw SimulatedCrash{};
        m_Steps.push_back(Step::Close);
        m_Open.erase(file);
        if (failStep == Step::Close && failSkip-- <= 0) {
            // The descriptor is gone even when close reports an error.
            engine::PosixFileOperations::Close(file);
            failStep.reset();
            throw engine::FileError("injected close failure", failCode);
        }
        engine::PosixFileOperations::Close(file);
    }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        Enter(Step::Rename);
        engine::PosixFileOperations::Rename(from, to);
    }
    void RenameNoReplace(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
        Enter(Step::RenameNoReplace);
        engine::PosixFileOperations::RenameNoReplace(from, to);
    }
    void SyncDirectory(const std::filesystem::path& dir) override {
        Enter(Step::SyncDirectory);
        engine::PosixFileOperations::SyncDirectory(dir);
    }
    void Remove(const std::filesystem::path& path) override {
        Enter(Step::Remove);
        engine::PosixFileOperations::Remove(path);
    }
    bool Exists(const std::filesystem::path& path) override {
        if (m_Crashed) throw SimulatedCrash{};
        return engine::PosixFileOperations::Exists(path);
    }
    engine::Bytes ReadAll(const std::filesystem::path& path, std::size_t maxBytes) override {
        if (m_Crashed) throw SimulatedCrash{};
        return engine::PosixFileOperations::ReadAll(path, maxBytes);
    }

private:
    bool Dies() {
        if (m_Crashed) throw SimulatedCrash{};
        if (m_Count++ == crashAt) {
            m_Crashed = true;
            return true;
        }
        return false;
    }
    void Record(Step step) {
        m_Steps.push_back(step);
        if (failStep == step && failSkip-- <= 0) {
            failStep.reset();
            throw engine::FileError("injected failure", failCode);
        }
    }
    void Enter(Step step) {
        if (Dies()) throw SimulatedCrash{};
        Record(step);
    }

    int m_Count = 0;
    bool m_Crashed = false;
    std::vector<Step> m_Steps;
    std::set<Handle> m_Open;
};

}  // namespace mergetd_test
