#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kairon {
class TForm1;
}

// The program's window driven as the user would, each run timed from its cause to its end.
namespace kairon::bench {

class PaintCounter;

// Seconds from the list file to a shown window whose preview list has been painted.
double StartupSeconds(const std::string& programPath, const std::string& listFile);

// A shown window on a list file with all six components checked (increments chosen so
// that every row gets a valid New date).
class OpenWindow {
  public:
    OpenWindow(const std::string& programPath, const std::string& listFile);
    ~OpenWindow();

    // The FileList names of the rows.
    std::vector<std::string> rowNames() const;

    // One recoding pass: a change of the Minutes Start field, through its reaction.
    double passSeconds();

    // One digit typed into the focused Seconds Start field, until the list has repainted.
    double keystrokeSeconds();

    // A click on Start: the write pass and the refresh.
    double startSeconds();

    // Message boxes shown so far; a sound run shows none.
    int messageCount() const { return m_messages; }

  private:
    void settle();

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<PaintCounter> m_paints;
    int m_messages = 0;
    int m_step = 0;
};

// Runs this program again as a child in the given mode on the list file and returns the
// peak resident size (VmHWM, KiB) the child reports; -1 when it reports none.
long ChildPeakMemoryKiB(const std::string& self, const std::string& mode,
                        const std::string& listFile);

// The child's side: the window shown with every row (mode "--peak-memory"), or the floor
// (mode "--peak-memory-floor": the list read, every file stat'ed and kept, an empty window
// shown). Prints the peak resident size and returns the exit code.
int RunPeakMemoryChild(const std::string& mode, const std::string& programPath,
                       const std::string& listFile);

} // namespace kairon::bench
