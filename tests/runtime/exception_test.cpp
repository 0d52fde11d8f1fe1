// Exceptions: the message formatter's cut at the scratch buffer, message
// texts that outlive the exception they were copied from, the class tree, and
// the exact message and error code of every failure runtime/ raises.
#include "runtime/exception.h"
#include "platform/win32.h"

#ifndef _WIN32
#include "platform/handle_table.h"
#endif
#include "runtime/event.h"
#include "runtime/thread_notifier.h"
#include "tests/support/process_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

using namespace zelvor::win32;

namespace {

using zelvor::Event;
using zelvor::Exception;
using zelvor::InterruptedException;
using zelvor::IoException;
using zelvor::ThreadNotifier;
using zelvor::Win32Exception;

// The %s takes the qualified method name, the same pattern every runtime failure text below
// follows.
TEST(FormatMessage, FillsTheMethodName) {
  auto const text =
      zelvor::formatMessage("CreateFileA API failed in %s method.", "zelvor::FileStreamReader::FileStreamReader");
  EXPECT_STREQ(text.get(), "CreateFileA API failed in zelvor::FileStreamReader::FileStreamReader method.");
}

// The lengths straddle the limit: 2046 and 2047 come back whole, 2048 loses one character, 10000
// loses 7953, and 0 checks the empty result.
TEST(FormatMessage, LongResultIsCutAt2047Characters) {
  for (std::size_t length : {0u, 1u, 2046u, 2047u, 2048u, 2049u, 10000u}) {
    std::string const argument(length, 'x');
    auto const text = zelvor::formatMessage("%s", argument.c_str());
    std::size_t const expected = std::min<std::size_t>(length, 2047);
    ASSERT_EQ(std::strlen(text.get()), expected) << length;
    EXPECT_EQ(std::string(text.get()), argument.substr(0, expected));
  }
  // The cut also applies when the format itself pushes the text over.
  std::string const method(2040, 'm');
  // The prefix (21 characters), the name (2040) and " method." (8) make 2069 characters, so only
  // the first 2026 characters of the name survive and the suffix is lost.
  auto const text = zelvor::formatMessage("Thread interupted in %s method.", method.c_str());
  EXPECT_EQ(std::strlen(text.get()), 2047u);
  EXPECT_EQ(std::string(text.get(), 21), "Thread interupted in ");
}

TEST(Exceptions, CopiesKeepTheirTextAfterTheOriginalIsGone) {
  // The exception is built in place inside an optional, so reset can destroy the original while
  // its copies live on.
  std::optional<Win32Exception> original(std::in_place, 31u, zelvor::formatMessage("X in %s method.", "zelvor::A::b"));
  Win32Exception const copy = *original;
  // Copying into the base class drops the error code but must still carry its own copy of the
  // text.
  Exception const sliced = *original;
  original.reset();
  EXPECT_STREQ(copy.what(), "X in zelvor::A::b method.");
  EXPECT_STREQ(sliced.what(), "X in zelvor::A::b method.");
  EXPECT_EQ(copy.errorCode, 31u);
}

// Each of the four classes, thrown by value, is caught through the Exception base.
TEST(Exceptions, AllAreCaughtAsTheStandardException) {
  auto const message = [] { return zelvor::formatMessage("M in %s method.", "zelvor::C::m"); };
  std::function<void()> const throwers[] = {
      [&] { throw Exception(message()); },
      [&] { throw InterruptedException(message()); },
      [&] { throw IoException(message()); },
      [&] { throw Win32Exception(5, message()); },
  };
  for (auto const& thrower : throwers) {
    try {
      thrower();
      ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "M in zelvor::C::m method.");
      // This binding compiles only because Exception derives from std::exception, and the virtual
      // what() must give the same text through it.
      const std::exception& standard = e;
      EXPECT_STREQ(standard.what(), e.what());
    }
  }
}

TEST(Exceptions, ThrowWin32ExceptionReadsTheLastErrorAfterFormatting) {
  // The last error is set before the call, so an equal code shows that building the message left
  // the value intact until it was read.
  SetLastError(1117);
  try {
    zelvor::throwWin32Exception("ReadFile API failed in %s method.", "zelvor::FileStreamReader::readImpl");
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.errorCode, 1117u);
    EXPECT_STREQ(e.what(), "ReadFile API failed in zelvor::FileStreamReader::readImpl method.");
  }
}

// Runs an action and returns the Win32Exception it throws.
std::optional<Win32Exception> win32FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Win32Exception& e) {
    // The code is the calling thread's last error when the failure was raised.
    EXPECT_EQ(e.errorCode, GetLastError());
    // Returning copies the exception out of the handler, which relies on copies keeping their
    // text.
    return e;
  }
  // This is reached when the action returns normally; an exception of any other type passes
  // through to the test.
  return std::nullopt;
}

TEST(RuntimeFailures, EveryEventFailureHasItsMessageAndErrorCode) {
  // The thread's first throw and first SCOPED_TRACE happen here, so they cannot change the last
  // error that win32FailureOf compares with.
  zelvor::testing::warmUpThreadState();
  struct Case {
    const char* message;
    std::function<void(Event&, Event&)> action;
  };
  // Waits with a zero and with an infinite time-out must both fail instead of timing out or
  // blocking, because the handle is closed.
  Case const cases[] = {
      {"SetEvent API failed in zelvor::Event::set method.", [](Event& e, Event&) { e.set(); }},
      {"ResetEvent API failed in zelvor::Event::reset method.", [](Event& e, Event&) { e.reset(); }},
      {"WaitForSingleObject API failed in zelvor::Event::wait method.", [](Event& e, Event&) { e.wait(0); }},
      {"WaitForSingleObject API failed in zelvor::Event::wait method.", [](Event& e, Event&) { e.wait(INFINITE); }},
      {"WaitForSingleObject API failed in zelvor::Event::wait method.",
       [](Event& e, Event& healthy) {
         // The healthy event comes first and the broken one second, so waitAny must report the
         // broken handle even when it is not at the front.
         std::array<Event*, 2> const events{&healthy, &e};
         Event::waitAny(events.begin(), events.end());
       }},
  };
  for (Case const& c : cases) {
    // Each case gets a fresh pair, so one case's closed handle never reaches the next.
    Event broken;
    Event healthy;
    // Closing the handle under the Event makes every later call on it fail.
    ASSERT_EQ(CloseHandle(broken.getHandle()), TRUE);
    auto const failure = win32FailureOf([&] { c.action(broken, healthy); });
    ASSERT_TRUE(failure) << c.message;
    EXPECT_STREQ(failure->what(), c.message);
    EXPECT_EQ(failure->errorCode, ERROR_INVALID_HANDLE) << c.message;
  }
}

// Creation fails only where the handles are ours to limit: the POSIX layer.
#ifndef _WIN32
TEST(RuntimeFailures, EventCreation) {
  zelvor::testing::warmUpThreadState();
  zelvor::platform::setHandleLimit(0);
  // The last error is cleared first, so the code checked comes from the failed creation and not
  // from a leftover value.
  SetLastError(0);
  auto const failure = win32FailureOf([] { Event event; });
  // The limit is restored before any assertion, so a failed check cannot leave later tests unable
  // to create handles.
  zelvor::platform::setHandleLimit(zelvor::platform::defaultHandleLimit());
  ASSERT_TRUE(failure);
  EXPECT_STREQ(failure->what(), "CreateEvent API failed in zelvor::Event::Event method.");
  EXPECT_EQ(failure->errorCode, ERROR_NOT_ENOUGH_MEMORY);
}
#endif

TEST(RuntimeFailures, NotifierWaitFailuresCarryTheEventWaitText) {
  zelvor::testing::warmUpThreadState();
  {
    ThreadNotifier notifier;
    // Closing the notifier's own event makes sleep fail inside the wait, and the failure reports
    // Event::wait's text.
    CloseHandle(notifier.event.getHandle());
    auto const failure = win32FailureOf([&] { notifier.sleep(1); });
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->what(), "WaitForSingleObject API failed in zelvor::Event::wait method.");
  }
  {
    ThreadNotifier notifier;
    Event broken;
    CloseHandle(broken.getHandle());
    // Here the notifier is intact and the event waited for is broken; the failure still carries
    // the same Event::wait text.
    auto const failure = win32FailureOf([&] { notifier.wait(broken); });
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->what(), "WaitForSingleObject API failed in zelvor::Event::wait method.");
  }
}

TEST(RuntimeFailures, InterruptionTexts) {
  ThreadNotifier notifier;
  Event other;
  // The interrupt is requested before sleeping, so sleep throws instead of timing out.
  notifier.event.set();
  try {
    notifier.sleep(1);
    ADD_FAILURE() << "sleep returned";
  } catch (const InterruptedException& e) {
    EXPECT_STREQ(e.what(), "Thread interupted in zelvor::ThreadNotifier::sleep method.");
  }
  try {
    // The interrupt is still set after the first throw, so wait throws too, with its own method
    // name in the text.
    notifier.wait(other);
    ADD_FAILURE() << "wait returned";
  } catch (const InterruptedException& e) {
    EXPECT_STREQ(e.what(), "Thread interupted in zelvor::ThreadNotifier::wait method.");
  }
}

}  // namespace
