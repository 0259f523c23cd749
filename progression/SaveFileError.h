#pragma once
#include <stdexcept>

namespace Core::Data {

// A save file that exists but cannot be read, decrypted or understood. The message says
// why in general terms; it never quotes the file's content.
class SaveFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Core::Data
