#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

/// The outcome of a loader of outside data: a value, or a message saying what was wrong.
template <class T>
class Result {
public:
    Result(T value) : mValue(std::move(value)) {}
    static Result Failure(std::string message) {
        Result r;
        r.mError = std::move(message);
        return r;
    }
    bool Ok() const { return mValue.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() { return *mValue; }
    const T& Value() const { return *mValue; }
    T* operator->() { return &*mValue; }
    const std::string& Error() const { return mError; }

private:
    Result() = default;
    std::optional<T> mValue;
    std::string mError;
};

/// The outcome of an operation that returns nothing but may fail with a message.
class Status {
public:
    Status() = default;
    static Status Failure(std::string message) {
        Status s;
        s.mError = std::move(message);
        if (s.mError.empty()) s.mError = "failed";
        return s;
    }
    bool Ok() const { return mError.empty(); }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return mError; }

private:
    std::string mError;
};

}  // namespace engine
