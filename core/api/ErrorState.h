#pragma once
// The process-wide error number that the Xls functions leave behind, and its
// Japanese messages.
#include <string>
#include <string_view>

#include "core/records/TextEncoding.h"
#include "xlsenums.h"

namespace xls {

// Numbers of the caller's XLERROR enumeration that have no engine result.
constexpr int kErrorValueCell = errErrorValue;  // the cell holds an error value
constexpr int kErrorNoMemory = errMemory1;
constexpr int kErrorInternal = errOther;
constexpr int kErrorFormula = errFunction;      // every formula error folds to this

int errorNumber();
void setErrorNumber(int number);

// The error number of an engine result: 0 for success (0 or more), else the
// negated result with the formula errors -100..-199 folded to 100.
int errorNumberOf(int engineResult);

// The Xls result rule: stores the error number of an engine result and
// returns 1 when it is 0, else 0.
int xlsResult(int engineResult);

// Memory ran out: error number 40 and the warning shown to the user, once
// per exported call however many layers notice it.
void reportNoMemory() noexcept;

namespace detail {
inline int callDepth = 0;
inline bool warnedInCall = false;
}  // namespace detail

// Marks an exported call while it runs; calls nest when one export uses
// another. Inline: it stands on every call's way.
class CallScope {
public:
    CallScope() noexcept {
        if (detail::callDepth++ == 0) {
            detail::warnedInCall = false;
            clearTextReplaced();
        }
    }
    ~CallScope() { --detail::callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// The message of an error number in UTF-8: empty for 0, a fallback naming
// the number when it has none.
std::string errorMessage(int number);

}  // namespace xls
