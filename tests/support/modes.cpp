// Read-only directories and files that hold for root too.
#include "modes.hpp"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace kvtest {
namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

struct Caps {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
};

Caps GetCaps() {
  Caps c;
  if (syscall(SYS_capget, &c.header, c.data) != 0) throw std::runtime_error("capget failed");
  return c;
}

void SetCaps(Caps& c) {
  if (syscall(SYS_capset, &c.header, c.data) != 0) throw std::runtime_error("capset failed");
}

}  // namespace

BindingMode::BindingMode(std::string path, unsigned mode) : path_(std::move(path)) {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) throw std::runtime_error("nothing at " + path_);
  mode_ = st.st_mode & 07777;
  if (chmod(path_.c_str(), static_cast<mode_t>(mode)) != 0)
    throw std::runtime_error("chmod failed: " + path_);
  if (geteuid() == 0) {
    Caps c = GetCaps();
    savedEffective_ = c.data[0].effective;
    c.data[0].effective &= ~kOverrides;
    SetCaps(c);
    dropped_ = true;
  }
}

BindingMode::~BindingMode() {
  try {
    if (dropped_) {
      Caps c = GetCaps();
      c.data[0].effective = savedEffective_;
      SetCaps(c);
    }
  } catch (const std::exception&) {
    // The directory's mode is restored all the same.
  }
  chmod(path_.c_str(), static_cast<mode_t>(mode_));
}

std::vector<std::string> ModesBindPrefix() {
  if (geteuid() != 0) return {};
  return {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
          "--bounding-set=-dac_override,-dac_read_search", "--"};
}

}  // namespace kvtest
