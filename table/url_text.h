#pragma once
// A URL as the link table holds it: its origin as written (the text before the path, shared by
// every row of that origin) and the rest. Reading it never allocates: Joined puts the pieces
// together in a buffer the caller keeps for the whole loop.
#include <ostream>
#include <string>
#include <string_view>

namespace brevink {

class UrlText final {
  public:
    UrlText() = default;
    UrlText(std::string_view whole) : head_(whole) {}    // NOLINT: a plain text is a URL text
    UrlText(const std::string& whole) : head_(whole) {}  // NOLINT: so is a string
    UrlText(const char* whole) : head_(whole) {}         // NOLINT: and a literal
    UrlText(std::string_view head, std::string_view tail) : head_(head), tail_(tail) {}

    size_t size() const { return head_.size() + tail_.size(); }
    bool empty() const { return head_.empty() && tail_.empty(); }
    std::string_view head() const { return head_; }
    std::string_view tail() const { return tail_; }

    // The whole URL as one view: the stored text when it is one piece, else the pieces copied
    // into `scratch` (valid until `scratch` changes).
    std::string_view Joined(std::string& scratch) const {
        if (tail_.empty()) {
            return head_;
        }
        scratch.assign(head_).append(tail_);
        return scratch;
    }
    void AppendTo(std::string& out) const { out.append(head_).append(tail_); }
    bool HasAnyOf(std::string_view bytes) const {
        return head_.find_first_of(bytes) != std::string_view::npos ||
               tail_.find_first_of(bytes) != std::string_view::npos;
    }
    std::string str() const { return std::string(head_).append(tail_); }
    explicit operator std::string() const { return str(); }

    friend bool operator==(const UrlText& url, std::string_view text) {
        return url.size() == text.size() && text.starts_with(url.head_) &&
               text.substr(url.head_.size()) == url.tail_;
    }
    friend std::ostream& operator<<(std::ostream& out, const UrlText& url) {
        return out << url.head_ << url.tail_;
    }

  private:
    std::string_view head_;
    std::string_view tail_;
};

}  // namespace brevink
