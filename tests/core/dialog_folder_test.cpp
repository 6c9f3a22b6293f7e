// Where the file dialogs open.

#include "core/dialog_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/figures.h"
#include "support/test_folder.h"
#include "support/unprivileged_files.h"

namespace corvanta {
namespace {

// The rows pin the fallback order: the folder of Current, then Examples, then Home, and an empty
// string when none can be used. A folder that cannot be written to is accepted for Open but passed
// over for Save, so the same locked path gives two answers.
TEST(DialogStartFolder, CurrentFilesFolderElseExamplesElseHome) {
  test::TestFolder tmp;
  const std::string work = tmp / "work", examples = tmp / "examples", home = tmp / "home",
                    locked = tmp / "locked", gone = tmp / "gone";
  // gone is left out of this list, so it is a well-formed path with nothing behind it.
  for (const std::string& f : {work, examples, home, locked}) std::filesystem::create_directory(f);
  ::chmod(locked.c_str(), 0555);  // may be read, not written
  using P = DialogPurpose;
  // Current may hold a figure's title instead of a path; such a row must move on to Examples,
  // unlike the bare name a.zel, which resolves to the working directory.
  const struct {
    const char* What;
    P Purpose;
    std::string Current, Examples, Home, Expected;
  } cases[] = {
      {"a file", P::Open, work + "/a.zel", examples, home, work},
      {"a file not there yet", P::Save, work + "/new.zel", examples, home, work},
      {"the spiral's title", P::Open, SpiralTitle, examples, home, examples},
      {"the easy square's title", P::Save, EasySquareTitle, examples, home, examples},
      {"nothing", P::Open, "", examples, home, examples},
      {"a file in a folder that is gone", P::Open, gone + "/a.zel", examples, home, examples},
      {"no examples folder", P::Open, SpiralTitle, "", home, home},
      {"an examples folder that is gone", P::Open, SpiralTitle, gone, home, home},
      {"a file in a read-only folder, opened", P::Open, locked + "/a.zel", examples, home, locked},
      {"a file in a read-only folder, saved", P::Save, locked + "/a.zel", examples, home, examples},
      {"read-only examples, saved", P::Save, SpiralTitle, locked, home, home},
      {"a relative name", P::Open, "a.zel", examples, home, std::filesystem::current_path().string()},
      {"nothing at all", P::Save, "", "", gone, ""},
  };
  // Must outlive the loop, because both Save rows with locked rely on mode 0555 refusing the
  // write.
  test::UnprivilegedFileAccess asAUser;  // root may write anywhere
  for (const auto& c : cases)
    EXPECT_EQ(DialogStartFolder(c.Purpose, c.Current, c.Examples, c.Home), c.Expected) << c.What;
}

}  // namespace
}  // namespace corvanta
