// Plain words for why a picture could not be loaded. The loader's own
// messages name the failing call and a Windows error number, which tell a
// user little about what to fix; a program that catches a failure of
// loadImage gets here the cause in a few words and the file it concerns, as
// the demonstration prints them. Any thread.
#pragma once

#include "../runtime/api.h"

#include <exception>
#include <string>

namespace zelvor {

struct PictureFailure {
  // "no such file", "permission denied", "not a regular file", "not a PNG
  // picture", "picture too large", "damaged PNG picture", "out of memory" or
  // "cannot read the file".
  std::string cause;
  // `cannot load picture "<file>": ` and the failure's own message, followed
  // by ` (error N)` with the system's error number for a failed system call.
  std::string message;
};

// What loading `fileName` threw, told for a user: "<cause>: <message>" is the
// line to show. The loader refuses a file that is not a PNG and a picture too
// large with the same invalid-format failure, so for that one the file's
// first bytes are read again to tell them apart.
ZELVOR_API PictureFailure describePictureFailure(const char* fileName, const std::exception& failure);

}  // namespace zelvor
