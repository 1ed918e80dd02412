#pragma once

#include <string>
#include <vector>

#include "core/PreviewRows.h"

namespace kairon::support {

// Writes down what the rows tell their listener: "reset", or "changed first-last".
class RecordingListener : public PreviewRows::Listener {
  public:
    void rowsReset() override { events.push_back("reset"); }
    void rowsChanged(int first, int last) override
    {
        events.push_back("changed " + std::to_string(first) + "-" + std::to_string(last));
    }
    std::vector<std::string> events;
};

} // namespace kairon::support
