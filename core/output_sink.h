// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mirutona {

// Collects output and hands it on in pieces of about a megabyte, so that no
// output is ever held whole.
class OutputSink {
public:
    explicit OutputSink(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
    ~OutputSink() { flush(); }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    std::string& text() { return text_; }
    void flush_if_full()
    {
        if (text_.size() >= (std::size_t{1} << 20)) flush();
    }
    void flush()
    {
        if (!text_.empty()) write_(text_);
        text_.clear();
    }

private:
    std::function<void(std::string_view)> write_;
    std::string text_;
};

} // namespace mirutona
