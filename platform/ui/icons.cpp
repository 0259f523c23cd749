/*
 * Holds the one icon source shared by the whole program, empty until SetCurrent installs one; null
 * removes it.
 */
#include "platform/ui/icons.h"

namespace engine::Icons {

namespace {
std::shared_ptr<IIconSource>& Current() {
    static std::shared_ptr<IIconSource> source;
    return source;
}
}  // namespace

IIconSource* current() {
    return Current().get();
}
void SetCurrent(std::shared_ptr<IIconSource> source) {
    Current() = std::move(source);
}

}  // namespace engine::Icons
