// Text bound for a terminal. A control byte there is a command (move the
// cursor, set the window's title, clear the screen), and a board's names
// and descriptions may hold any byte, so nothing reaches a terminal raw but
// the line ends the program writes itself: every other control byte, and
// 0x7F, is shown as its code page 437 glyph where the terminal takes UTF-8,
// else as "?". To a terminal that does not take UTF-8 the bytes 0x80 to
// 0x9F are commands too, and are shown as "?" there. Files and pipes get
// the bytes unchanged; this is for terminals only.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace vortel::platform {

struct TerminalForm {
  bool utf8 = false;           // the text goes out in UTF-8 (glyphs too)
  bool utf8Terminal = false;   // the terminal decodes UTF-8: bytes 0x80 to 0x9F are no commands to it
  bool cp437Letters = false;   // bytes from 0x80 up are shown as their code page 437 letters in UTF-8
  bool utf8Text = false;       // the bytes are UTF-8 already: those from 0x80 up pass
  bool lineFeedAlone = false;  // a line feed by itself ends a line as well as CR LF does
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
      } else if (b < 0x80 || form_.utf8Text) {  // NOLINT(bugprone-branch-clone): the order decides
        out_[used_++] = c;
      } else if (form_.utf8 && form_.cp437Letters) {
        Put(Cp437ToUtf8(b));
      } else if (!form_.utf8 && !form_.utf8Terminal && b <= 0x9F) {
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
    if (!pendingReturn_) return 0;
    pendingReturn_ = false;
    PutControl('\r');
    return Drain(sink, true);
  }

 private:
  static constexpr std::size_t kRoom = 4096;
  void Put(std::string_view shown) {
    std::memcpy(out_ + used_, shown.data(), shown.size());
    used_ += shown.size();
  }
  void PutControl(unsigned char b) { Put(form_.utf8 ? Cp437ControlGlyph(b) : "?"); }
  template <class Sink>
  int Drain(Sink& sink, bool all) {
    if (used_ == 0 || (!all && used_ < kRoom)) return 0;
    const std::size_t count = used_;
    used_ = 0;
    return sink(static_cast<const char*>(out_), count);
  }

  TerminalForm form_;
  bool pendingReturn_ = false;
  std::size_t used_ = 0;
  char out_[kRoom + 8];  // one byte may add a held carriage return and its own glyph: 6 bytes
};

}  // namespace vortel::platform
