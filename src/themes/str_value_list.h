#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A text and the number it stands for.
struct TStrValueListItem {
    std::string Text;
    int32_t Value = 0;
};

// The text and number pairs that choice menus and lists are built from; owns its records.
class TStrValueList {
public:
    void Add(const std::string& text, int32_t value)
    {
        items_.push_back(std::make_unique<TStrValueListItem>(TStrValueListItem{text, value}));
    }
    int32_t Count() const { return int32_t(items_.size()); }
    // Throws std::out_of_range outside the list.
    TStrValueListItem& Items(int32_t index) const { return *items_.at(CheckedIndex(index)); }
    // Replaces the record at an index; the old one is freed.
    void SetItem(int32_t index, std::unique_ptr<TStrValueListItem> item)
    {
        items_.at(CheckedIndex(index)) = std::move(item);
    }
    void Clear() { items_.clear(); }

private:
    size_t CheckedIndex(int32_t index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        return size_t(index);
    }
    std::vector<std::unique_ptr<TStrValueListItem>> items_;
};
