#include "filetimes/PhaseTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "filetimes/FileTimes.h"

namespace kairon::filetimes {
namespace {

using Clock = std::chrono::steady_clock;

// The trace's file, opened on first use; null when KAIRON_TRACE is not set. The trace is
// for one thread's phases (the window's), but a lock keeps lines whole anyway.
struct TraceFile {
    std::FILE* file = nullptr;
    Clock::time_point origin = Clock::now();
    std::mutex lock;

    TraceFile()
    {
        if (const char* path = std::getenv("KAIRON_TRACE"); path && *path)
            file = std::fopen(path, "a");
    }
    double sinceOrigin() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
    }
    void line(const char* phase, double at, double took, double processor)
    {
        const std::lock_guard held(lock);
        std::fprintf(file, "%10.1f %-24s %9.1f %9.1f\n", at, phase, took, processor);
        std::fflush(file);
    }
};

TraceFile& Trace()
{
    static TraceFile trace;
    return trace;
}

} // namespace

PhaseTrace::PhaseTrace(const char* phase) : m_phase(phase)
{
    if (Trace().file) {
        m_begun = Trace().sinceOrigin();
        m_processor = ProcessorMilliseconds();
    }
}

PhaseTrace::~PhaseTrace()
{
    if (m_begun >= 0)
        Trace().line(m_phase, m_begun, Trace().sinceOrigin() - m_begun,
                     ProcessorMilliseconds() - m_processor);
}

void TraceMoment(const char* what)
{
    if (Trace().file)
        Trace().line(what, Trace().sinceOrigin(), 0, 0);
}

} // namespace kairon::filetimes
