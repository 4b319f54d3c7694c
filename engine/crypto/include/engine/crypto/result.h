#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace engine::crypto {

/// Why a crypto operation gave no value.
enum class Error {
    None,
    BadKey,         ///< the key is not 16 bytes
    BadIv,          ///< the initialisation vector is not 16 bytes
    BadBase64,      ///< not standard padded Base64
    BadLength,      ///< ciphertext empty or not a whole number of blocks
    BadPadding,     ///< the last block does not end in valid PKCS#7 padding
    NotUtf8,        ///< the plaintext bytes are not valid UTF-8
    LibraryFailure  ///< OpenSSL refused an operation
};

/// A short English description of `error`, fit for a log line (it never carries data).
std::string_view Describe(Error error);

/// Bytes or text produced by an operation, or the reason there are none.
class Result {
  public:
    static Result Ok(std::string value) { return Result(std::move(value), Error::None); }
    static Result Fail(Error error) { return Result({}, error); }

    bool ok() const { return error_ == Error::None; }
    explicit operator bool() const { return ok(); }
    Error error() const { return error_; }
    /// The produced bytes; empty when !ok().
    const std::string& value() const& { return value_; }
    std::string&& value() && { return std::move(value_); }

  private:
    Result(std::string value, Error error) : value_(std::move(value)), error_(error) {}
    std::string value_;
    Error error_;
};

}  // namespace engine::crypto
