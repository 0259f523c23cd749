// A callable borrowed for the length of one call: no copy, no heap, whatever it captures. For
// parameters that are called before the function returns and never kept (a std::function
// parameter would allocate for any lambda holding more than two references).
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
public:
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                 std::is_invocable_r_v<R, F&, Args...>)
    FunctionRef(F&& f) noexcept  // NOLINT(google-explicit-constructor): takes lambdas as they are
        : m_Object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          m_Call([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return m_Call(m_Object, std::forward<Args>(args)...); }

private:
    void* m_Object;
    R (*m_Call)(void*, Args...);
};

}  // namespace engine
