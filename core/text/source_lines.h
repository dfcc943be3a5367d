// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace mirutona {

// The lines of a text, without their line breaks: the text is kept in one
// buffer with where each line lies in it, so that a text of many lines costs
// two allocations, not one per line. A replaced line takes its old place when
// it fits there, else goes to the end of the buffer. Lines are numbered from 0
// here; the window's line r is lines[r - 1].
class SourceLines {
public:
    SourceLines() = default;
    // Splits a text by the line rules of LineCursor, keeping the text itself.
    explicit SourceLines(std::string text);
    SourceLines(std::initializer_list<std::string_view> lines);
    explicit SourceLines(const std::vector<std::string>& lines);

    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](std::size_t i) const { return {text_.data() + spans_[i].offset, spans_[i].length}; }
    void set(std::size_t i, std::string_view line);
    void push_back(std::string_view line);

    std::vector<std::string> strings() const; // a copy, one string per line
    bool operator==(const SourceLines& other) const;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        iterator() = default;
        iterator(const SourceLines* lines, std::size_t i) : lines_(lines), i_(i) {}
        std::string_view operator*() const { return (*lines_)[i_]; }
        iterator& operator++() { ++i_; return *this; }
        iterator operator++(int) { iterator old = *this; ++i_; return old; }
        bool operator==(const iterator& other) const { return i_ == other.i_; }

    private:
        const SourceLines* lines_ = nullptr;
        std::size_t i_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::string text_;
    std::vector<Span> spans_;
};

} // namespace mirutona
