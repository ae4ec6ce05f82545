// jump: offsets typed by the user, for the go-to field and the start option.
// Pure text in, offset out; no console, so the forms can be table-tested and
// fuzzed.
//
// Forms: hex "$1F00", "0x1f00", "1f00h"; decimal "7936"; a share of the
// file "50%" or "12.5%"; any of them with "+" or "-" in front counts from the
// cursor. Blanks around the text and after the sign are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct JumpRequest {
  enum class Kind { kOffset, kShare };
  Kind kind = Kind::kOffset;
  bool relative = false;     // counts from the cursor
  bool negative = false;     // towards the start (relative only)
  std::uint64_t amount = 0;  // bytes, or for a share thousandths of a percent
};

enum class JumpError { kNone, kEmpty, kBadForm, kTooLarge };

struct JumpParse {
  JumpError error = JumpError::kNone;
  JumpRequest request;
};
JumpParse ParseJump(std::string_view text);

// Where a jump lands: inside the file, and whether it had to be moved there.
enum class JumpNote { kNone, kPastEnd, kBeforeStart };
struct JumpTarget {
  std::int64_t offset = 0;
  JumpNote note = JumpNote::kNone;
};
// lastOffset is the file's length less one (-1 for an empty file). A share
// of at most 100 % lands inside the file without a note.
JumpTarget ResolveJump(const JumpRequest& request, std::int64_t cursor, std::int64_t lastOffset);

// The German texts (CP437) for an error and a note; empty for kNone.
std::string JumpErrorText(JumpError error);
std::string JumpNoteText(JumpNote note);

// What the go-to field offers next time: the last text that jumped.
struct GoToState {
  std::string lastText;
};

// The start option among the arguments: "-o OFFSET" or "--offset=OFFSET".
struct OffsetOption {
  bool given = false;
  std::string value;
  bool missingValue = false;  // "-o" at the end, or "--offset=" without text
};
OffsetOption FindOffsetOption(const std::vector<std::string>& args);
// The arguments without the start option and its value.
std::vector<std::string> WithoutOffsetOption(const std::vector<std::string>& args);

}  // namespace vantrel
