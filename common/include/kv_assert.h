// Assertion failures raised as exceptions that carry their message and the
// source location, so the user sees where a precondition broke.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv {

class AssertionError : public std::logic_error {
  public:
    explicit AssertionError(std::string_view message,
                            std::source_location where = std::source_location::current())
        : std::logic_error(std::string(message) + " (" + where.file_name() + ", line " +
                           std::to_string(where.line()) + ")"),
          message_(message), where_(where) {}

    const std::string &Message() const noexcept { return message_; }
    const std::source_location &Where() const noexcept { return where_; }

  private:
    std::string message_;
    std::source_location where_;
};

inline void Assert(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) {
    if (!condition) throw AssertionError(message, where);
}

} // namespace kv
