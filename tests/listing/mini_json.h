// A strict little JSON reader for tests: it keeps the members of an object
// in document order, so tests can check key order, and throws on anything
// RFC 8259 does not allow (raw control characters in strings included).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortel::testjson {

// Turns JSON text into a tree of Value nodes by recursive descent. Document reads one value and
// accepts only blanks after it; the private methods share the cursor p_, which only moves forward,
// and each leaves it just past what it consumed. A breach of the grammar ends in Fail, which
// throws, so no half-built tree reaches the caller. Parser holds a view and not a copy, so the
// text must stay alive while it parses, but the finished Values own their strings. Value and
// Member contain each other, which is why this name is declared first.
struct Member;

struct Value {
  // Tells which of the fields below holds the value; the others keep their defaults. The Null
  // default is what lets Parse read "null" without setting anything.
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, or a number as written
  std::vector<Value> items;
  std::vector<Member> members;  // a vector may name a type completed later

  // Defined below, where Member is complete.
  const Value& operator[](std::string_view key) const;
  // Goes through at(), so an index past the end throws. A value that is not an array has no items,
  // so there every index throws.
  const Value& operator[](std::size_t i) const { return items.at(i); }
  bool Has(std::string_view key) const;
  std::vector<std::string> Keys() const;
};

struct Member {
  std::string first;  // the key
  Value second;       // its value
};

// Takes the first member with the key, so with duplicate keys the earlier one wins. A missing key
// throws and is not inserted, and the reference lives only as long as this Value.
inline const Value& Value::operator[](std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return value;
  }
  throw std::out_of_range("no member " + std::string(key));
}
inline bool Value::Has(std::string_view key) const {
  for (const auto& member : members) {
    if (member.first == key) return true;
  }
  return false;
}
// Gives the keys in document order, with duplicates repeated. The list is empty for a value that
// is not an object.
inline std::vector<std::string> Value::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Value Document() {
    Value v = Parse();
    Space();
    if (p_ != s_.size()) Fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(p_));
  }
  void Space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
      ++p_;
  }
  // Skips blanks first, so the cursor may have moved even when the answer is false.
  bool Take(char c) {
    Space();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }
  void Word(std::string_view w) {
    // substr stops at the end of the text, so a cut-off word such as "tru" compares unequal and
    // fails without reading past the end.
    if (s_.substr(p_, w.size()) != w) Fail("bad word");
    p_ += w.size();
  }

  Value Parse() {
    Space();
    if (p_ >= s_.size()) Fail("end of text");
    Value v;
    const char c = s_[p_];
    if (c == '{') {
      ++p_;
      v.kind = Value::Kind::Object;
      // An empty object has to be caught here, because the loop below insists on a member. That
      // also refuses a trailing comma: after it, String wants a quote.
      if (Take('}')) return v;
      do {
        Space();
        std::string key = String();
        Expect(':');
        v.members.push_back(Member{std::move(key), Parse()});
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++p_;
      v.kind = Value::Kind::Array;
      if (Take(']')) return v;
      do v.items.push_back(Parse());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = Value::Kind::String;
      v.text = String();
    } else if (c == 't') {
      Word("true");
      v.kind = Value::Kind::Bool;
      v.boolean = true;
    } else if (c == 'f') {
      Word("false");
      v.kind = Value::Kind::Bool;
    } else if (c == 'n') {
      Word("null");
    } else {
      // Whatever starts no other value is tried as a number, so a stray character, or the ']' in
      // "[1,]", fails with "digit expected".
      v.kind = Value::Kind::Number;
      v.text = Number();
      v.number = std::stod(v.text);
    }
    return v;
  }

  std::string Number() {
    const std::size_t start = p_;
    auto digits = [&] {
      const std::size_t from = p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
      if (p_ == from) Fail("digit expected");
    };
    if (s_[p_] == '-') ++p_;
    // A leading zero stands alone: "012" is read as 0, and the "12" left over makes the caller
    // fail.
    if (p_ < s_.size() && s_[p_] == '0') {
      ++p_;
    } else {
      digits();
    }
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      digits();
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      digits();
    }
    return std::string(s_.substr(start, p_ - start));
  }

  // Appends one code point as one to four bytes. For 0xE9 the second branch gives 0xC0 | 3 = 0xC3
  // and 0x80 | 0x29 = 0xA9.
  static void Utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::uint32_t Hex4() {
    // Checks for all four digits at once, so the loop can read without a bounds test.
    if (p_ + 4 > s_.size()) Fail("short \\u");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[p_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<std::uint32_t>(h - 'A' + 10);
      else
        Fail("bad hex digit");
    }
    return v;
  }

  std::string String() {
    if (p_ >= s_.size() || s_[p_] != '"') Fail("string expected");
    ++p_;
    std::string out;
    while (true) {
      if (p_ >= s_.size()) Fail("unterminated string");
      // Unsigned, because bytes from 0x80 up would be negative in a signed char and be taken for
      // control characters below.
      const auto c = static_cast<unsigned char>(s_[p_++]);
      if (c == '"') return out;
      if (c < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (p_ >= s_.size()) Fail("unterminated escape");
      const char e = s_[p_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = Hex4();
          // A high surrogate needs a low one right after it. D83D and DE00 give 0x10000 + (0x3D <<
          // 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (s_.substr(p_, 2) != "\\u") Fail("lone surrogate");
            p_ += 2;
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low >= 0xE000) Fail("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view s_;
  std::size_t p_ = 0;
};

inline Value Parse(std::string_view text) { return Parser(text).Document(); }

}  // namespace vortel::testjson
