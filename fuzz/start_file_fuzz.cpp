// Start files: the name read is the content up to the first CR or byte 26
// (a LF stays in it), or nothing when that is only blanks and line ends;
// written back and read again it is the same name, and the written file
// holds exactly the name.

#include <algorithm>
#include <climits>

#include "core/errors.h"
#include "core/start_file.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("Start.048");
  static const std::string output = fuzz::ScratchPath("Written.048");
  fuzz::WriteBytes(input, data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string upToTerminator = content.substr(0, content.find_first_of(std::string{'\r', '\x1a'}));

  WorldState w;
  w.StartFileName = "left from before";
  bool read = false;
  try {
    read = ReadStartFile(w, input);
  } catch (const IoError&) {
    Check(upToTerminator.size() >= PATH_MAX, "a start file with a name of a possible length was refused");
    return 0;
  }
  Check(read, "an existing start file could not be read");
  const std::string& name = w.StartFileName;
  const bool blank = upToTerminator.find_first_not_of(" \t\n\v\f") == std::string::npos;
  Check(name == (blank ? std::string() : upToTerminator), "the name is not the content up to a terminator");
  Check(StartFileNameOf(content) == name, "the file and its content give different names");

  WriteStartFile(w, output);
  Check(fuzz::ReadBytes(output) == name, "the written start file is not exactly the name");
  WorldState again;
  Check(ReadStartFile(again, output) && again.StartFileName == name,
        "the written start file reads back as another name");
  return 0;
}
