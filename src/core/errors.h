#pragma once
// The errors the core raises. The window shows their message in an error box;
// the runner prints it.

#include <stdexcept>
#include <string>

namespace corvanta {

class CorvantaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Floating point division by zero", "Invalid floating point operation",
// "Floating point overflow" (what()); when the failing term of the law is
// known, the error carries its pair, and Text() names it after the failure.
class ArithmeticError : public CorvantaError {
 public:
  // A failure without a pair, or in the term of slots a and b (both 1..48).
  explicit ArithmeticError(const std::string& failure, int a = 0, int b = 0)
      : CorvantaError(failure) {
    if (a != 0 && b != 0) {
      first_ = a < b ? a : b;
      second_ = a < b ? b : a;
    }
  }
  // The pair's slots, the lower first; both 0 when no pair is known.
  int FirstPondon() const { return first_; }
  int SecondPondon() const { return second_; }
  // What the windows and the runner show: the failure, then the pair when
  // known, "Floating point division by zero (pondons 3 and 7)".
  std::string Text() const {
    if (first_ == 0) return what();
    return std::string(what()) + " (pondons " + std::to_string(first_) + " and " +
           std::to_string(second_) + ")";
  }

 private:
  int first_ = 0;
  int second_ = 0;
};

// "'TEXT' is not a valid floating point value".
class ConversionError : public CorvantaError {
 public:
  using CorvantaError::CorvantaError;
};

// A failed file operation; the message names the file and the failure
// ("File not found", "Access denied", "Read beyond end of file", "Disk full",
// "I/O error N").
class IoError : public CorvantaError {
 public:
  IoError(const std::string& fileName, const std::string& failure)
      : CorvantaError(failure + ": " + fileName), fileName_(fileName), failure_(failure) {}
  const std::string& FileName() const { return fileName_; }
  const std::string& Failure() const { return failure_; }

 private:
  std::string fileName_;
  std::string failure_;
};

}  // namespace corvanta
