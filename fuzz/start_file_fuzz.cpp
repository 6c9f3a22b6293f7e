// Start files: the name read is the content up to the first CR or byte 26
// (a LF stays in it); written back and read again it is the same name, and
// the written file holds exactly the name.

#include <algorithm>

#include "core/start_file.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("Start.048");
  static const std::string output = fuzz::ScratchPath("Written.048");
  fuzz::WriteBytes(input, data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);

  WorldState w;
  w.StartFileName = "left from before";
  Check(ReadStartFile(w, input), "an existing start file could not be read");
  const std::string& name = w.StartFileName;
  Check(name.size() <= size && content.compare(0, name.size(), name) == 0,
        "the name is not a prefix of the content");
  Check(name.find('\r') == std::string::npos && name.find('\x1a') == std::string::npos,
        "the name holds a terminator");
  Check(name.size() == size || content[name.size()] == '\r' || content[name.size()] == '\x1a',
        "the name stops before a terminator");
  Check(StartFileNameOf(content) == name, "the file and its content give different names");

  WriteStartFile(w, output);
  Check(fuzz::ReadBytes(output) == name, "the written start file is not exactly the name");
  WorldState again;
  Check(ReadStartFile(again, output) && again.StartFileName == name,
        "the written start file reads back as another name");
  return 0;
}
