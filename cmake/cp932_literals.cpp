// Compiler filter for clang, which has no CP932 execution character set: reads
// preprocessed C++ (UTF-8) on standard input and writes it to standard output with
// every non-ASCII character of a plain narrow string or character literal replaced
// by the octal escapes of its CP932 bytes, which is what g++ makes of the same
// literal with -fexec-charset=CP932. Octal escapes take at most three digits, so a
// digit after one stays a character of its own; a CP932 trail byte 0x5C ("\") is
// escaped like any other byte. Prefixed literals (u8, u, U, L) and raw strings pass
// through unchanged.
#include <iconv.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Filter {
 public:
  explicit Filter(std::string in) : in_(std::move(in)) {}

  bool Run() {
    cd_ = iconv_open("CP932", "UTF-8");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return Fail("iconv has no CP932");
    bool lineStart = true;
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (lineStart && (c == ' ' || c == '\t')) {
        out_ += c;
        ++i_;
        continue;
      }
      if (lineStart && c == '#') {  // line markers and pragmas stay as they are
        CopyLine();
        continue;
      }
      lineStart = c == '\n';
      if (IsDigit(c) || (c == '.' && i_ + 1 < in_.size() && IsDigit(in_[i_ + 1]))) {
        CopyNumber();
      } else if (IsIdentChar(c)) {
        CopyIdentifier();
      } else if (c == '"' || c == '\'') {
        if (!Literal(c, true)) return false;
      } else {
        out_ += c;
        ++i_;
      }
    }
    iconv_close(cd_);
    return true;
  }

  const std::string& Output() const { return out_; }

 private:
  bool Fail(const std::string& why) {
    std::cerr << "cp932-literals: " << why << "\n";
    return false;
  }

  void CopyLine() {
    const size_t end = in_.find('\n', i_);
    const size_t stop = end == std::string::npos ? in_.size() : end + 1;
    out_.append(in_, i_, stop - i_);
    i_ = stop;
  }

  // A pp-number, digit separators and exponent signs included.
  void CopyNumber() {
    const size_t start = i_;
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if ((c == '+' || c == '-') && i_ > start &&
          (in_[i_ - 1] == 'e' || in_[i_ - 1] == 'E' || in_[i_ - 1] == 'p' || in_[i_ - 1] == 'P')) {
        ++i_;
      } else if (c == '\'' && i_ + 1 < in_.size() && IsIdentChar(in_[i_ + 1])) {
        i_ += 2;
      } else if (IsIdentChar(c) || c == '.') {
        ++i_;
      } else {
        break;
      }
    }
    out_.append(in_, start, i_ - start);
  }

  // An identifier; a literal prefix right before a quote takes its literal along.
  void CopyIdentifier() {
    const size_t start = i_;
    while (i_ < in_.size() && IsIdentChar(in_[i_])) ++i_;
    const std::string word = in_.substr(start, i_ - start);
    out_ += word;
    if (i_ >= in_.size() || (in_[i_] != '"' && in_[i_] != '\'')) return;
    const bool raw = !word.empty() && word.back() == 'R' && in_[i_] == '"';
    const std::string prefix = raw ? word.substr(0, word.size() - 1) : word;
    if (prefix != "" && prefix != "u8" && prefix != "u" && prefix != "U" && prefix != "L") return;
    if (raw) {
      CopyRaw();
    } else {
      Literal(in_[i_], false);
    }
  }

  void CopyRaw() {
    const size_t open = in_.find('(', i_);
    if (open == std::string::npos) return;
    const std::string close = ")" + in_.substr(i_ + 1, open - i_ - 1) + "\"";
    const size_t end = in_.find(close, open);
    const size_t stop = end == std::string::npos ? in_.size() : end + close.size();
    out_.append(in_, i_, stop - i_);
    i_ = stop;
  }

  bool Literal(char quote, bool convert) {
    out_ += quote;
    ++i_;
    while (i_ < in_.size() && in_[i_] != quote && in_[i_] != '\n') {
      const unsigned char c = static_cast<unsigned char>(in_[i_]);
      if (c == '\\' && i_ + 1 < in_.size()) {
        out_.append(in_, i_, 2);
        i_ += 2;
      } else if (c >= 0x80 && convert) {
        size_t end = i_;
        while (end < in_.size() && static_cast<unsigned char>(in_[end]) >= 0x80) ++end;
        if (!Convert(in_.substr(i_, end - i_))) return false;
        i_ = end;
      } else {
        out_ += in_[i_++];
      }
    }
    if (i_ < in_.size() && in_[i_] == quote) out_ += in_[i_++];
    return true;
  }

  bool Convert(const std::string& utf8) {
    std::string cp932(utf8.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = cp932.data();
    size_t dstLeft = cp932.size();
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
      return Fail("a literal holds text that CP932 cannot hold: " + utf8);
    cp932.resize(cp932.size() - dstLeft);
    for (unsigned char b : cp932) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out_ += escape;
    }
    return true;
  }

  std::string in_;
  std::string out_;
  size_t i_ = 0;
  iconv_t cd_{};
};

}  // namespace

int main() {
  std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  Filter filter(std::move(in));
  if (!filter.Run()) return 1;
  std::cout << filter.Output();
  return std::cout ? 0 : 1;
}
