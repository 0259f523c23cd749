#pragma once
#include <string>

#include "progression/FileSaver.h"
#include "progression/JsonText.h"

namespace Core::Data {

// Saves T as JSON text. T provides ToJson(const T&) -> Json and FromJson(const Json&, T&),
// found by argument-dependent lookup; FromJson checks what it reads.
template <class T>
class JsonSaver : public FileSaver<T> {
public:
    using FileSaver<T>::FileSaver;

    // The text is complete before the file is touched; a failed write leaves the previous
    // file as it was and the error propagates.
    void Save(const T& data) override {
        const std::string text = DumpJsonText(ToJson(data));
        std::unique_ptr<engine::OutputStream> stream = this->GetWriteStream();
        stream->Write(std::string_view(text));
        stream->Close();
    }

    // False (and a fresh T) when there is no file. Every reason the file cannot be used,
    // from a read error to a member of the wrong type, is thrown as SaveFileError, and
    // `data` is then unchanged.
    bool Load(T& data) override { return LoadFrom(this->m_Filename, data); }
    bool LoadPrevious(T& data) override { return LoadFrom(this->m_PreviousFilename, data); }

private:
    bool LoadFrom(const std::string& path, T& data) {
        if (!this->SaveFileExists(path)) {
            data = T();
            return false;
        }
        std::unique_ptr<engine::InputStream> stream = this->GetReadStream(path);
        engine::Bytes bytes;
        try {
            bytes = stream->ReadToEnd();
        } catch (const engine::FileError& e) {
            throw SaveFileError(e.what());
        }
        stream->Close();
        T loaded;
        FromJson(ParseJsonText(
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                 loaded);
        data = std::move(loaded);
        return true;
    }
};

}  // namespace Core::Data
