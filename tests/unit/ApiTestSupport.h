#pragma once
// Shared by the tests of the XL_ and Xls functions: a clean process state and
// the look of a cell as the engine holds it.
#include <memory>
#include <string>
#include <vector>

#include "core/api/AttrState.h"
#include "core/api/CurrentBook.h"
#include "core/api/ErrorState.h"
#include "core/api/BookTable.h"
#include "core/styles/AttrMode.h"
#include "core/styles/AttrTable.h"
#include "core/styles/CellFont.h"
#include "platform/MessagePresenter.h"

namespace testing_support {

// Ends every book id, the current book and every engine book, and clears the
// error number and the attribute mode.
inline void resetApiState() {
    int count = 0;
    const auto ids = xls::BookIds::instance().openIds(count);
    for (int i = 0; i < count; ++i) xls::BookIds::instance().remove(ids[static_cast<size_t>(i)]);
    xls::BookIds::instance().select(0);
    xls::clearCurrentBook();
    for (int h = 0; h < xls::BookTable::kSlots; ++h) xls::BookTable::instance().release(h);
    xls::setErrorNumber(0);
    xls::setAttributeMode(false);
}

// The look of a cell (its XF's attribute-table entry) and its XF index.
inline xls::CellAttr lookAt(int handle, int sheet, int col, int row, int* xf = nullptr) {
    xls::Book& book = *xls::BookTable::instance().find(handle);
    const int x = xls::cellXfAt(book.sheets[static_cast<size_t>(sheet)], col, row);
    if (xf) *xf = x;
    return xls::attrOfXf(book, x);
}

inline xls::FontInfo fontAt(int handle, int sheet, int col, int row) {
    xls::FontInfo f;
    xls::cellFont(*xls::BookTable::instance().find(handle), sheet, col, row, f);
    return f;
}

// Collects what goes to the user instead of showing it.
class CapturedMessages : public platform::MessagePresenter {
public:
    explicit CapturedMessages(std::vector<std::string>& into) : into_(into) {}
    void show(std::string_view title, std::string_view text) noexcept override {
        try {
            into_.push_back(std::string(title) + ": " + std::string(text));
        } catch (...) {
        }
    }

private:
    std::vector<std::string>& into_;
};

// Installs a capturing presenter for the life of the object.
class MessageCapture {
public:
    MessageCapture() : previous_(platform::setMessagePresenter(std::make_unique<CapturedMessages>(messages))) {}
    ~MessageCapture() { platform::setMessagePresenter(std::move(previous_)); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    std::vector<std::string> messages;

private:
    std::unique_ptr<platform::MessagePresenter> previous_;
};

}  // namespace testing_support
