#pragma once

#include <string>

namespace kairon::bench {

// The delaying FUSE file system mounted over a folder in a fresh temporary mount point,
// unmounted and removed when it goes. When FUSE is not available, mounted() is false and
// whyNot() says why.
class DelayShare {
  public:
    DelayShare(const std::string& source, int delayMicroseconds);
    ~DelayShare();
    DelayShare(const DelayShare&) = delete;
    DelayShare& operator=(const DelayShare&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_whyNot; }
    // The mount point: the source folder's files as the share shows them.
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
    std::string m_whyNot;
    bool m_mounted = false;
};

} // namespace kairon::bench
