#pragma once
// The state behind an Xls book id: the engine handle, the current sheet and
// position, and the attribute set that the attribute functions build up.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace xls {

// One value of each attribute function; -1 (an empty text) means not given.
struct AttrSet {
    std::string format;
    std::string fontName;
    double fontSize = -1.0;
    int fontColor = -1;
    int fontStyle = -1;
    int fontUnderline = -1;
    int lineTop = -1;
    int lineBottom = -1;
    int lineLeft = -1;
    int lineRight = -1;
    int lineLeftUp = -1;   // diagonal from the top left corner
    int lineRightUp = -1;  // diagonal up to the top right corner
    int pattern = -1;
    int backColor = -1;
    int posHorz = -1;
    int posVert = -1;
    int turn = -1;
    int wrap = -1;
    int fit = -1;
    int merge = -1;

    bool fontGiven() const {
        return !fontName.empty() || fontSize != -1.0 || fontColor != -1 || fontStyle != -1 || fontUnderline != -1;
    }
};

enum class BookMode { Read = 1, Created = 2, Template = 3 };

struct AttrState {
    static constexpr int32_t kMagic = 1112;

    int32_t magic = kMagic;
    AttrSet attributes;
    AttrSet lastApplied;
    int sheet = 0;
    int handle = -1;
    uint64_t bookSerial = 0;  // the engine book behind handle, should the handle be closed elsewhere
    BookMode mode = BookMode::Created;
    std::string defaultFontName;  // code page 932
    int defaultFontSize = 1100;   // 1/100 point
    std::string setPosition;      // the position the attribute set belongs to
    std::string position = "A1";  // the current position
};

// The open book ids, in creation order, and the selected one. An id is a slot
// number and that slot's generation: an id whose book was closed, or that was
// never handed out, names no state.
class BookIds {
public:
    static constexpr int kMaxIds = 256;

    static BookIds& instance();

    // Takes the state and returns its id; 0 when the list is full.
    int add(std::unique_ptr<AttrState> state);
    // The state of an open id; null for any other value.
    AttrState* find(int id);
    // Ends an id; its state is freed.
    void remove(int id);
    // The open ids, oldest first.
    std::array<int, kMaxIds> openIds(int& count) const;

    void select(int id) { selected_ = id; }
    int selected() const { return selected_; }
    AttrState* selectedState() { return find(selected_); }

private:
    struct Entry {
        uint32_t generation = 0;
        uint64_t created = 0;
        std::unique_ptr<AttrState> state;
    };
    std::array<Entry, kMaxIds> entries_;
    uint64_t nextCreated_ = 1;
    int selected_ = 0;
};

}  // namespace xls
