#pragma once

#include <utility>

namespace kairon {

// Runs a cleanup when the scope ends, by return or by exception, so that it is written once.
// The cleanup must not throw.
template <class Cleanup> class ScopeExit {
  public:
    explicit ScopeExit(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    ~ScopeExit() { m_cleanup(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    Cleanup m_cleanup;
};

} // namespace kairon
