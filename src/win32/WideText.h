#pragma once

#include "filetimes/WideText.h"

// The window converts its texts at the same one boundary as the file layer.
namespace kairon::win32 {

using filetimes::Utf8;
using filetimes::Wide;

} // namespace kairon::win32
