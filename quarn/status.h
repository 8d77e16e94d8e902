// Error values shared by the whole library. Operations return Result<T> or
// Status; programs turn an Error into their one fatal message.
#ifndef QUARN_STATUS_H_
#define QUARN_STATUS_H_

#include <expected>
#include <string>
#include <utility>

namespace quarn {

struct Error {
  std::string message;
  // errno of the failed system call, 0 when the error did not come from one.
  int sys_errno = 0;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, int sys_errno = 0) {
  return std::unexpected(Error{std::move(message), sys_errno});
}

}  // namespace quarn

#endif  // QUARN_STATUS_H_
