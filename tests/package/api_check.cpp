// A client's look at what the installed library says of itself: the version
// of the headers (macros and constant), the version the library was built as
// and the version of the CMake package must all be one; and the functions the
// public headers declare for a program's own failures link and work.
//
// Exit code 0 when all of that holds; otherwise one line on standard error.
#include <zelvor/runtime/exception.h>
#include <zelvor/version.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string text(const zelvor::Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool fail(const std::string& what) {
  std::fprintf(stderr, "api_check: %s\n", what.c_str());
  return false;
}

bool versionsAgree() {
  constexpr zelvor::Version macros{ZELVOR_VERSION_MAJOR, ZELVOR_VERSION_MINOR, ZELVOR_VERSION_PATCH};
  static_assert(macros == zelvor::headerVersion, "the version macros and the header's constant differ");
  zelvor::Version const library = zelvor::version();
  if (library != zelvor::headerVersion) {
    return fail("the library was built as " + text(library) + ", its headers say " + text(zelvor::headerVersion));
  }
  if (text(library) != ZELVOR_PACKAGE_VERSION) {
    return fail("the library was built as " + text(library) + ", its CMake package says " ZELVOR_PACKAGE_VERSION);
  }
  return true;
}

bool failuresReport() {
  zelvor::MessageText const message = zelvor::formatMessage("%s failed in %s method.", "OpenThing", "Client::run");
  if (std::strcmp(message.get(), "OpenThing failed in Client::run method.") != 0) {
    return fail(std::string("formatMessage gave \"") + message.get() + "\"");
  }
  try {
    zelvor::throwWin32Exception("OpenThing API failed in %s method.", "Client::run");
  } catch (const zelvor::Win32Exception& failure) {
    if (std::strcmp(failure.what(), "OpenThing API failed in Client::run method.") == 0) return true;
    return fail(std::string("throwWin32Exception threw \"") + failure.what() + "\"");
  }
  return fail("throwWin32Exception returned");
}

}  // namespace

int main() {
  bool const versions = versionsAgree();
  bool const failures = failuresReport();
  if (!versions || !failures) return 1;
  std::printf("api_check: version %s everywhere; formatMessage and throwWin32Exception work from a client\n",
              text(zelvor::version()).c_str());
  return 0;
}
