// SPDX-License-Identifier: MIT
#pragma once

#include <utility>
#include <variant>

namespace mirutona {

// Wraps an error so that a Result can be built from it unambiguously.
template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<E> fail(E error) { return Failure<E>{std::move(error)}; }

// Either a value or an error: how the core reports every failure.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const E& error() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

} // namespace mirutona
