// Plain words for why a picture could not be loaded, which the demonstration
// puts first in its one line: the loader's own message names the failing
// call and a Windows error number, which tell a user little about what to
// fix. User-interface thread, while the scene is built.
#pragma once

#include <exception>
#include <string>

// What loading `fileName` threw, in a few words: "no such file",
// "permission denied", "not a regular file", "not a PNG picture", "picture
// too large", "damaged PNG picture", "out of memory" or "cannot read the
// file". The loader refuses a file that is not a PNG and a picture too large
// with the same invalid-format failure, so for that one the file's header is
// read again to tell them apart.
std::string pictureFailureCause(const char* fileName, const std::exception& failure);
