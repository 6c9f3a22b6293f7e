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
// "Floating point overflow".
class ArithmeticError : public CorvantaError {
 public:
  using CorvantaError::CorvantaError;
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
