// The one failure type and the mapping of system errors onto failure codes.
#include "textkit/failure.hpp"

#include <cerrno>

namespace textkit {

Failure::Failure(FailCode failureCode, const std::string& detail)
    : std::runtime_error("failure " + std::to_string(static_cast<int>(failureCode)) +
                         (detail.empty() ? std::string() : ": " + detail)),
      code(static_cast<int>(failureCode)) {}

void Fail(FailCode code, const std::string& detail) { throw Failure(code, detail); }

FailCode CodeOfErrno(int err) {
  FailCode code = FailCode::kDeviceIo;
  switch (err) {
    case ENOENT:
      code = FailCode::kFileNotFound;
      break;
    case ENOSPC:
    case EDQUOT:
      code = FailCode::kDiskFull;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      code = FailCode::kPermissionDenied;
      break;
    case ENOTDIR:
      code = FailCode::kPathNotFound;
      break;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      code = FailCode::kPathFileAccess;
      break;
    case ENAMETOOLONG:
      code = FailCode::kBadFileName;
      break;
    default:
      break;
  }
  return code;
}

void FailFromErrno(int err, const std::string& detail) {
  Fail(CodeOfErrno(err),
       detail.empty() ? std::to_string(err) : detail + " (errno " + std::to_string(err) + ")");
}

}  // namespace textkit
