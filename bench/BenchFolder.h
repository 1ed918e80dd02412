#pragma once

#include <string>
#include <vector>

namespace kairon::bench {

// A fresh temporary folder holding `count` files last written at varied times, and a list
// file naming them by full path, one a line. Everything is removed when it goes.
class BenchFolder {
  public:
    explicit BenchFolder(int count);
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& listFile() const { return m_listFile; }
    // The full paths in list order.
    const std::vector<std::string>& files() const { return m_files; }

  private:
    std::string m_path;
    std::string m_listFile;
    std::vector<std::string> m_files;
};

} // namespace kairon::bench
