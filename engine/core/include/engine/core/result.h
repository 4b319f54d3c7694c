#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/log.h"

namespace engine {

/// Why a call that can fail at run time gave no value: what went wrong and where.
struct Error {
    /// A stable name callers can branch on ("BadPadding", "NotAuthenticated"); empty when only the
    /// text matters.
    std::string code;
    /// The place: a file, a file and JSON path ("level_3.json: $.pins[0]"), an address; may be empty.
    std::string where;
    /// What went wrong, for people ("expected a text", "the key is not 16 bytes").
    std::string what;

    /// "where: what", or just what when there is no place.
    std::string Text() const { return where.empty() ? what : where + ": " + what; }
};

/// The value of a call that can fail at run time, or the Error saying why there is none.
/// Reading the value of a failed result (or the error of a good one) is a programmer error.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, T> && !std::same_as<std::remove_cvref_t<U>, Error> &&
             !std::same_as<std::remove_cvref_t<U>, Result> && std::convertible_to<U, T>) Result(U&& value)
        : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(Checked()); }
    const T& value() const& { return std::get<0>(Checked()); }
    T&& value() && { return std::get<0>(std::move(Checked())); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const {
        TX_ASSERT(!ok(), "the error of a result that holds a value");
        return std::get<1>(state_);
    }

  private:
    std::variant<T, Error>& Checked() {
        TX_ASSERT(ok(), "the value of a failed result");
        return state_;
    }
    const std::variant<T, Error>& Checked() const {
        TX_ASSERT(ok(), "the value of a failed result");
        return state_;
    }
    std::variant<T, Error> state_;
};

/// The outcome of a call that gives nothing back but can fail at run time.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        TX_ASSERT(!ok(), "the error of a result that succeeded");
        return *error_;
    }

  private:
    std::optional<Error> error_;
};

}  // namespace engine
