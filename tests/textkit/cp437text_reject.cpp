// Compiled by the tests, never linked: each probe is a _cp literal that must
// stop the build, and the test reads the compiler's reason.
#include "textkit/cp437text.hpp"

using namespace textkit::literals;

#if defined(PROBE_UNMAPPED)
constexpr std::string_view kText = "5 € für alles"_cp;  // no euro sign in code page 437
#elif defined(PROBE_MALFORMED)
constexpr std::string_view kText = "Rahmen \xCD\xCD"_cp;  // CP437 bytes are no UTF-8
#else
constexpr std::string_view kText = "Grün"_cp;
#endif

static_assert(!kText.empty());
