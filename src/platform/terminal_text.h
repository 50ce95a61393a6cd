// Text bound for a terminal. A control byte there is a command (move the
// cursor, set the window's title, clear the screen), and a board's names
// and descriptions may hold any byte, so nothing reaches a terminal raw but
// the line ends the program writes itself: every other control byte, and
// 0x7F, is shown as its code page 437 glyph where the terminal takes UTF-8,
// else as "?". The C1 controls are commands too: to a terminal that does
// not take UTF-8 they are the bytes 0x80 to 0x9F, shown as "?" there; to
// one that does they are the characters U+0080 to U+009F, which never pass,
// nor does anything that is not well-formed UTF-8, which a lax decoder may
// read as one. Files and pipes get the bytes unchanged; this is for
// terminals only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace vortel::platform {

// How a UTF-8 document writes a character in ASCII where it may not go
// raw: a JSON string's escape, an HTML character reference, or "?" in text.
enum class DocumentSyntax : unsigned char { Text, Json, Html };

struct TerminalForm {
  bool utf8 = false;  // the text goes out in UTF-8 (glyphs too)
  bool utf8Terminal =
      false;  // the terminal decodes UTF-8: bytes 0x80 to 0x9F are no commands to it
  bool cp437Letters =
      false;              // bytes from 0x80 up are shown as their code page 437 letters in UTF-8
  bool utf8Text = false;  // the bytes are UTF-8 already: its characters pass, but the C1 controls
  bool lineFeedAlone = false;  // a line feed by itself ends a line as well as CR LF does
  bool asciiOnly = false;      // nothing from 0x80 up is sent: "?" stands for it
  DocumentSyntax syntax = DocumentSyntax::Text;  // how utf8Text writes what may not go raw
};

// Shows bytes as the form says, a piece at a time, without taking from the
// heap (a stop for an exhausted heap is shown through it). A carriage
// return at the end of one piece waits for the next, which may begin with
// the line feed of a line end.
class TerminalText {
 public:
  explicit TerminalText(TerminalForm form) : form_(form) {}

  // sink(const char*, std::size_t) writes shown bytes and returns 0 or an
  // error; Show returns the first error.
  template <class Sink>
  int Show(std::string_view bytes, Sink&& sink) {
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (need_ != 0) {
        if (Continues(b)) {
          held_[heldCount_++] = c;
          if (--need_ == 0) PutCharacter();
          if (int err = Drain(sink, false); err != 0) return err;
          continue;
        }
        PutBroken();
      }
      if (pendingReturn_) {
        pendingReturn_ = false;
        if (b == '\n') {
          Put("\r\n");
          if (int err = Drain(sink, false); err != 0) return err;
          continue;
        }
        PutControl('\r');
      }
      if (b == '\r') {
        pendingReturn_ = true;
      } else if (b == '\n' && form_.lineFeedAlone) {
        Put("\n");
      } else if (b < 0x20 || b == 0x7F) {
        PutControl(b);
      } else if (b < 0x80) {  // NOLINT(bugprone-branch-clone): the order decides
        out_[used_++] = c;
      } else if (form_.utf8 && form_.cp437Letters) {
        Put(Cp437ToUtf8(b));
      } else if (!form_.asciiOnly && (form_.utf8Text || form_.utf8Terminal)) {
        Begin(c);
      } else if (form_.asciiOnly || b <= 0x9F) {
        Put("?");
      } else {
        out_[used_++] = c;
      }
      if (int err = Drain(sink, false); err != 0) return err;
    }
    return Drain(sink, true);
  }

  // The carriage return still waiting, shown as the control it is.
  template <class Sink>
  int Finish(Sink&& sink) {
    if (need_ != 0) PutBroken();
    if (pendingReturn_) {
      pendingReturn_ = false;
      PutControl('\r');
    }
    return Drain(sink, true);
  }

 private:
  static constexpr std::size_t kRoom = 4096;
  void Put(std::string_view shown) {
    std::memcpy(out_ + used_, shown.data(), shown.size());
    used_ += shown.size();
  }
  void PutControl(unsigned char b) { Put(form_.utf8 ? Cp437ControlGlyph(b) : "?"); }

  // The first byte of a UTF-8 sequence, held until the sequence is whole.
  void Begin(char c) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(c));
    if (length == 0) {
      Put("?");  // a stray continuation, or a lead byte of no shortest form
      return;
    }
    need_ = length - 1;
    held_[0] = c;
    heldCount_ = 1;
  }
  bool Continues(unsigned char b) const {
    return Utf8Continues(static_cast<unsigned char>(held_[0]), heldCount_, b);
  }
  // The whole sequence: raw where the terminal decodes it and it is no C1
  // control, else in the document's ASCII form.
  void PutCharacter() {
    const auto lead = static_cast<unsigned char>(held_[0]);
    std::uint32_t code = lead & (heldCount_ == 2 ? 0x1Fu : heldCount_ == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < heldCount_; ++i)
      code = (code << 6) | (static_cast<unsigned char>(held_[i]) & 0x3Fu);
    const std::size_t count = heldCount_;
    heldCount_ = 0;
    if (form_.utf8Terminal && !form_.asciiOnly && (code < 0x80 || code > 0x9F)) {
      Put(std::string_view(held_, count));
      return;
    }
    switch (form_.syntax) {
      case DocumentSyntax::Json:
        if (code >= 0x10000) {
          code -= 0x10000;
          PutJsonEscape(0xD800 + (code >> 10));
          PutJsonEscape(0xDC00 + (code & 0x3FF));
        } else {
          PutJsonEscape(code);
        }
        break;
      case DocumentSyntax::Html:
        PutHtmlReference(code);
        break;
      case DocumentSyntax::Text:
        Put("?");
        break;
    }
  }
  // The bytes of a sequence cut short, one "?" each.
  void PutBroken() {
    for (std::size_t i = 0; i < heldCount_; ++i) Put("?");
    heldCount_ = 0;
    need_ = 0;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  void PutJsonEscape(std::uint32_t unit) {
    const char escape[6] = {'\\',
                            'u',
                            kHex[(unit >> 12) & 15],
                            kHex[(unit >> 8) & 15],
                            kHex[(unit >> 4) & 15],
                            kHex[unit & 15]};
    Put(std::string_view(escape, sizeof escape));
  }
  void PutHtmlReference(std::uint32_t code) {
    char reference[12] = {'&', '#', 'x'};
    std::size_t at = 3;
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
      const std::uint32_t digit = (code >> shift) & 15;
      if (digit == 0 && !started && shift != 0) continue;
      started = true;
      reference[at++] = kHex[digit];
    }
    reference[at++] = ';';
    Put(std::string_view(reference, at));
  }
  template <class Sink>
  int Drain(Sink& sink, bool all) {
    if (used_ == 0 || (!all && used_ < kRoom)) return 0;
    const std::size_t count = used_;
    used_ = 0;
    return sink(static_cast<const char*>(out_), count);
  }

  TerminalForm form_;
  bool pendingReturn_ = false;
  char held_[4] = {};  // a UTF-8 sequence not yet whole
  std::size_t heldCount_ = 0;
  std::size_t need_ = 0;  // the bytes it still needs
  std::size_t used_ = 0;
  // One byte may add a held carriage return, a broken sequence's stand-ins
  // and its own glyph or a character's escapes: 12 bytes at most each.
  char out_[kRoom + 32];
};

}  // namespace vortel::platform
