#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/core/Assert.h"

namespace engine {

/// The outcome of a loader of outside data: a value, or a message saying what was wrong.
template <class T>
class Result {
public:
    /// A successful result holding `value`.
    Result(T value) : mValue(std::move(value)) {}
    /// A failed result with `message`.
    static Result Failure(std::string message) {
        Result r;
        r.mError = std::move(message);
        return r;
    }
    /// Whether it holds a value.
    bool Ok() const { return mValue.has_value(); }
    /// Whether it holds a value.
    explicit operator bool() const { return Ok(); }
    /// The value; only when Ok().
    T& Value() {
        ENGINE_ASSERT(mValue.has_value(), "Value() of a failed result");
        return *mValue;
    }
    /// The value; only when Ok().
    const T& Value() const {
        ENGINE_ASSERT(mValue.has_value(), "Value() of a failed result");
        return *mValue;
    }
    /// The value's members; only when Ok().
    T* operator->() { return &Value(); }
    /// What was wrong; empty when Ok().
    const std::string& Error() const { return mError; }

private:
    Result() = default;
    std::optional<T> mValue;
    std::string mError;
};

/// The outcome of an operation that returns nothing but may fail with a message.
class Status {
public:
    /// Success.
    Status() = default;
    /// A failure with `message` ("failed" when it is empty).
    static Status Failure(std::string message) {
        Status s;
        s.mError = std::move(message);
        if (s.mError.empty()) s.mError = "failed";
        return s;
    }
    /// Whether it succeeded.
    bool Ok() const { return mError.empty(); }
    /// Whether it succeeded.
    explicit operator bool() const { return Ok(); }
    /// What was wrong; empty on success.
    const std::string& Error() const { return mError; }

private:
    std::string mError;
};

}  // namespace engine
