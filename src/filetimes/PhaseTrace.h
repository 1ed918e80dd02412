#pragma once

// A timed trace of the phases of the program's work, for finding where the time of a long
// action goes: with the variable KAIRON_TRACE naming a file, each phase appends a line to
// it ("<ms since the first line> <phase> <ms it took> <processor ms the process used
// meanwhile, on all its threads>": on two cores a phase that keeps both busy shows twice its
// time); without it, nothing is measured.
namespace kairon::filetimes {

class PhaseTrace {
  public:
    // The phase begins; `phase` is a literal that outlives it.
    explicit PhaseTrace(const char* phase);
    // The phase ends and its line is written.
    ~PhaseTrace();
    PhaseTrace(const PhaseTrace&) = delete;
    PhaseTrace& operator=(const PhaseTrace&) = delete;

  private:
    const char* m_phase;
    double m_begun = -1; // ms since the first line; < 0 when not traced
    double m_processor = 0; // the process's processor ms when it began
};

// A moment of the trace (a key reaching the window), as a phase of no length.
void TraceMoment(const char* what);

} // namespace kairon::filetimes
