// The version the library was built as (see <zelvor/version.h>): the
// header's value, compiled into the library. Constant; any thread.
#include <zelvor/version.h>

namespace zelvor {

Version version() noexcept { return headerVersion; }

}  // namespace zelvor
