// Whole writes to a file descriptor.
#pragma once

#include <string_view>

namespace textkit {

// Writes every byte, going on after a signal or a short write; 0 when all
// went, else the errno of the failure (EIO when nothing more would go).
int WriteFully(int fd, std::string_view bytes);

}  // namespace textkit
