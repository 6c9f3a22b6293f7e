/*
 * Checks the configuration record on disk against the world it is written from and read into.
 * WriteConfigFile encodes a WorldState into a record of ConfigRecordSize bytes; ReadConfigFile
 * brings such a record into the world's Record, and RestoreConfig then turns it into field values,
 * so the tests call it between a read and a look at the fields. SpecialWorld supplies bit patterns
 * that are hard to keep, BusyWorld supplies ordinary values whose loss or survival shows. The
 * later tests cover files that are short, absent, read-only or have no room, where an error has to
 * leave the world or the previous file as it was.
 */
#include "core/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/real.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

using RealField = SlotArray<Real> WorldState::*;

// Ties an array of WorldState to its place in the record. The pointer to member lets one loop
// visit the same arrays in two different worlds.
struct FieldAt {
  const char* Name;
  RealField Array;
  // Byte offset of slot 1, since slots count from 1: slot s starts at Offset + 10 * (s - 1).
  // Neighbouring offsets lie 480 bytes apart, which is 48 slots of 10 bytes.
  std::size_t Offset;
};
// The on-disk order and places of the eight slot arrays.
const FieldAt SlotFields[] = {
    {"ParamA", &WorldState::ParamA, 24},  {"ParamB", &WorldState::ParamB, 504},
    {"PosX", &WorldState::PosX, 984},     {"PosY", &WorldState::PosY, 1464},
    {"PosZ", &WorldState::PosZ, 1944},    {"VelV", &WorldState::VelV, 2424},
    {"VelU", &WorldState::VelU, 2904},    {"VelW", &WorldState::VelW, 3384},
};

// Builds the ten bytes of an x87 extended real, low byte first: eight of significand, then two of
// sign and exponent. For signExponent 0x3FFB, b[8] is 0xFB and b[9] is 0x3F.
RealBytesArray Pattern(std::uint64_t significand, std::uint16_t signExponent) {
  RealBytesArray b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  b[8] = static_cast<std::uint8_t>(signExponent);
  b[9] = static_cast<std::uint8_t>(signExponent >> 8);
  return b;
}

// Bit patterns that a decimal or a double round trip would spoil.
const RealBytesArray SpecialPatterns[] = {
    Pattern(0xC000000000001234ull, 0x7FFF),  // quiet NaN with a payload
    Pattern(0x8000000000000001ull, 0xFFFF),  // signalling NaN, negative
    Pattern(0x8000000000000000ull, 0x7FFF),  // +infinity
    Pattern(0x8000000000000000ull, 0xFFFF),  // -infinity
    Pattern(0x0000000000000001ull, 0x0000),  // smallest denormal
    Pattern(0x8000000000000000ull, 0x0000),  // pseudo-denormal
    Pattern(0x0000000000000000ull, 0x8000),  // -0
    Pattern(0xCCCCCCCCCCCCCCCDull, 0x3FFB),  // 0.1, no exact decimal form
    Pattern(0xFFFFFFFFFFFFFFFFull, 0x7FFE),  // largest finite
    Pattern(0x1234567890ABCDEFull, 0x4005),  // unnormal
};
constexpr std::size_t PatternCount = std::size(SpecialPatterns);

// Reals are compared through their bytes because == would fail on equal NaNs and would accept -0
// in place of +0.
RealBytesArray BytesOf(Real v) { return RealToBytes(v); }

// A world whose every stored value is a different special pattern.
WorldState SpecialWorld() {
  WorldState w;
  w.AnnDistance = DecodeReal(SpecialPatterns[0].data());
  w.TimeStep = DecodeReal(SpecialPatterns[7].data());
  w.AnnOn = 1;
  // The counter runs on from one array to the next. With 48 slots and 10 patterns, ParamA starts
  // at pattern 0 and ParamB at 48 % 10 = 8, so swapping two neighbouring arrays would show.
  std::size_t n = 0;
  for (const FieldAt& f : SlotFields)
    for (int slot = 1; slot <= MaxPondons; ++slot)
      (w.*f.Array)[slot] = DecodeReal(SpecialPatterns[n++ % PatternCount].data());
  // Slots 3, 6, 9 and so on are absent yet still hold patterns, so the round trip also covers the
  // values of slots that are not in use.
  for (int slot = 1; slot <= MaxPondons; ++slot) w.Present[slot] = slot % 3 == 0 ? 0 : 1;
  w.Present[5] = 7;  // any non-zero byte, kept as it is
  return w;
}

TEST(ConfigFile, WriteThenReadRestoresEveryValueBitForBit) {
  TestFolder dir;
  const std::string file = dir / "special.zel";
  WorldState saved = SpecialWorld();
  WriteConfigFile(saved, file);

  const std::string bytes = ReadBytes(file);
  // A fatal check, because the comparisons below index straight into the string and would run past
  // the end of a shorter one.
  ASSERT_EQ(bytes.size(), ConfigRecordSize);
  // The file's layout: every value in its place.
  EXPECT_EQ(std::memcmp(bytes.data() + 0, BytesOf(saved.AnnDistance).data(), RealBytes), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 10, BytesOf(saved.TimeStep).data(), RealBytes), 0);
  EXPECT_EQ(bytes[20], 1);
  // The last entry, VelW slot 48, begins at 3384 + 470 = 3854 and ends at 3863, so the Present
  // bytes follow at 3864 with no gap.
  for (const FieldAt& f : SlotFields)
    for (int slot = 1; slot <= MaxPondons; ++slot)
      ASSERT_EQ(std::memcmp(bytes.data() + f.Offset + 10 * (slot - 1),
                            BytesOf((saved.*f.Array)[slot]).data(), RealBytes),
                0)
          << f.Name << " slot " << slot;
  // The cast matters for values above 127: a plain char may be signed and would then compare as
  // negative.
  for (int slot = 1; slot <= MaxPondons; ++slot)
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[3864 + slot - 1]), saved.Present[slot]) << slot;

  WorldState loaded;
  ASSERT_TRUE(ReadConfigFile(loaded, file));
  RestoreConfig(loaded);
  EXPECT_EQ(BytesOf(loaded.AnnDistance), BytesOf(saved.AnnDistance));
  EXPECT_EQ(BytesOf(loaded.TimeStep), BytesOf(saved.TimeStep));
  EXPECT_EQ(loaded.AnnOn, saved.AnnOn);
  EXPECT_EQ(loaded.Present, saved.Present);
  for (const FieldAt& f : SlotFields)
    for (int slot = 1; slot <= MaxPondons; ++slot)
      ASSERT_EQ(BytesOf((loaded.*f.Array)[slot]), BytesOf((saved.*f.Array)[slot]))
          << f.Name << " slot " << slot;

  // Next-step and drawing arrays follow the restored values, live or not.
  const struct {
    // Both arrays are taken from the loaded world. The sources were matched with the saved world
    // just above, so agreement here ties the derived arrays to the file too.
    RealField Derived, Source;
  } derived[] = {
      {&WorldState::NewX, &WorldState::PosX}, {&WorldState::FigX, &WorldState::PosX},
      {&WorldState::NewY, &WorldState::PosY}, {&WorldState::FigY, &WorldState::PosY},
      {&WorldState::NewZ, &WorldState::PosZ}, {&WorldState::FigZ, &WorldState::PosZ},
      {&WorldState::NewV, &WorldState::VelV}, {&WorldState::NewU, &WorldState::VelU},
      {&WorldState::NewW, &WorldState::VelW},
  };
  for (const auto& d : derived)
    for (int slot = 1; slot <= MaxPondons; ++slot)
      ASSERT_EQ(BytesOf((loaded.*d.Derived)[slot]), BytesOf((loaded.*d.Source)[slot])) << slot;

  // Written back unchanged.
  const std::string again = dir / "again.zel";
  // Comparing whole files also covers bytes 21 to 23, which belong to no field and so escape the
  // checks by field.
  WriteConfigFile(loaded, again);
  EXPECT_EQ(ReadBytes(again), bytes);
}

TEST(ConfigFile, FillerBytesKeepWhatTheLastReadLeft) {
  TestFolder dir;
  // Bytes 21 to 23 lie between AnnOn at 20 and ParamA at 24. Distinct values there reveal a filler
  // byte that was cleared, moved or swapped.
  std::string bytes(ConfigRecordSize, '\0');
  bytes[21] = '\x11';
  bytes[22] = '\x22';
  bytes[23] = '\x33';
  WriteBytes(dir / "in.zel", bytes);

  WorldState w;
  ASSERT_TRUE(ReadConfigFile(w, dir / "in.zel"));
  RestoreConfig(w);
  // Changing AnnOn from 0 to 1 proves that the write encodes the current fields, while the filler
  // beside it comes from the record that was read.
  w.AnnOn = 1;
  WriteConfigFile(w, dir / "out.zel");
  const std::string out = ReadBytes(dir / "out.zel");
  ASSERT_EQ(out.size(), ConfigRecordSize);
  EXPECT_EQ(out.substr(20, 4), std::string("\x01\x11\x22\x33", 4));
}

// A world with non-zero values everywhere a restore could write.
WorldState BusyWorld() {
  WorldState w;
  w.AnnDistance = 0.5L;
  w.TimeStep = 0.25L;
  w.AnnOn = 1;
  w.StepCount = 77;
  w.FigureMode = true;
  w.Scale = 120;
  w.SceneAngles.Teta = 0.3L;
  for (int slot = 1; slot <= MaxPondons; ++slot) {
    for (const FieldAt& f : SlotFields) (w.*f.Array)[slot] = slot + 0.5L;
    // Negative numbers differ from the slot + 0.5 of the source arrays, so a derived array that a
    // restore skipped cannot pass for a restored one.
    w.NewX[slot] = w.FigX[slot] = w.NewV[slot] = -slot;
    w.Present[slot] = 1;
  }
  w.Record.Bytes.fill(0x5A);
  return w;
}

// Covers the raw record as well as the fields, so a failed read that had filled part of Record
// would be noticed. Comparing the arrays by value works because BusyWorld holds no NaN.
void ExpectSameWorld(const WorldState& a, const WorldState& b) {
  EXPECT_EQ(a.Record.Bytes, b.Record.Bytes);
  EXPECT_EQ(BytesOf(a.AnnDistance), BytesOf(b.AnnDistance));
  EXPECT_EQ(BytesOf(a.TimeStep), BytesOf(b.TimeStep));
  EXPECT_EQ(a.AnnOn, b.AnnOn);
  EXPECT_EQ(a.Present, b.Present);
  for (const FieldAt& f : SlotFields) EXPECT_EQ(a.*f.Array, b.*f.Array) << f.Name;
  EXPECT_EQ(a.NewX, b.NewX);
  EXPECT_EQ(a.FigX, b.FigX);
}

// Starting from a busy world makes a value that the restore failed to overwrite visible as
// non-zero. StepCount, FigureMode, Scale and the angles must come through untouched.
TEST(ConfigFile, AllZeroRecordReadsAsEmptyConfigurationAndKeepsTheRest) {
  TestFolder dir;
  WriteBytes(dir / "zero.zel", std::string(ConfigRecordSize, '\0'));
  WorldState w = BusyWorld();
  ASSERT_TRUE(ReadConfigFile(w, dir / "zero.zel"));
  RestoreConfig(w);
  EXPECT_EQ(w.AnnDistance, 0);
  EXPECT_EQ(w.TimeStep, 0);
  EXPECT_EQ(w.AnnOn, 0);
  for (int slot = 1; slot <= MaxPondons; ++slot) {
    EXPECT_EQ(w.Present[slot], 0);
    for (const FieldAt& f : SlotFields) EXPECT_EQ((w.*f.Array)[slot], 0) << f.Name;
    EXPECT_EQ(w.NewX[slot], 0);
    EXPECT_EQ(w.FigX[slot], 0);
    EXPECT_EQ(w.NewV[slot], 0);
  }
  // Not part of a configuration.
  EXPECT_EQ(w.StepCount, 77);
  EXPECT_TRUE(w.FigureMode);
  EXPECT_EQ(w.Scale, 120);
  EXPECT_EQ(w.SceneAngles.Teta, 0.3L);
}

std::string NumberedBytes(std::size_t size) {
  std::string s(size, '\0');
  // Gives bytes 3, 10, 17 and so on, wrapping at 256, so that a read starting a few bytes off
  // would not match.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

TEST(ConfigFile, ReadsTheFirstRecordOfLongerFilesAndRejectsShorterOnes) {
  const struct {
    std::size_t Size;
    // The sizes sit on both sides of the 3912-byte record: one byte less is refused, one byte more
    // loads and the extra is ignored.
    bool Loads;
  } cases[] = {{0, false}, {1, false}, {3911, false}, {3912, true}, {3913, true}, {10000, true}};
  TestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    const std::string file = dir / ("size" + std::to_string(c.Size) + ".zel");
    const std::string bytes = NumberedBytes(c.Size);
    WriteBytes(file, bytes);
    WorldState w = BusyWorld();
    const WorldState before = w;
    if (c.Loads) {
      ASSERT_TRUE(ReadConfigFile(w, file));
      EXPECT_EQ(std::memcmp(w.Record.Bytes.data(), bytes.data(), ConfigRecordSize), 0);
    } else {
      // A file that opens but ends early raises IoError, even at size 0; one that cannot be opened
      // makes ReadConfigFile return false instead.
      try {
        ReadConfigFile(w, file);
        ADD_FAILURE() << "a short file loaded";
      } catch (const IoError& e) {
        EXPECT_EQ(e.Failure(), "Read beyond end of file");
        EXPECT_EQ(e.FileName(), file);
      }
      ExpectSameWorld(w, before);
    }
  }
}

TEST(ConfigFile, FileThatCannotBeOpenedChangesNothing) {
  TestFolder dir;
  ::mkdir((dir / "folder.zel").c_str(), 0755);
  // Three ways to fail: no such file, a folder in its place, and a missing parent folder.
  for (const std::string& file : {dir / "missing.zel", dir / "folder.zel", dir / "no/such.zel"}) {
    SCOPED_TRACE(file);
    WorldState w = BusyWorld();
    const WorldState before = w;
    EXPECT_FALSE(ReadConfigFile(w, file));
    ExpectSameWorld(w, before);
  }
}

TEST(ConfigFile, ReadOnlyFileLoads) {
  TestFolder dir;
  WorldState saved = SpecialWorld();
  const std::string file = dir / "locked.zel";
  WriteConfigFile(saved, file);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  WorldState w;
  ASSERT_TRUE(ReadConfigFile(w, file));
  // The saved world never had its Record set by the test, so this comparison relies on
  // WriteConfigFile leaving the encoded bytes in it.
  EXPECT_EQ(w.Record.Bytes, saved.Record.Bytes);
}

TEST(ConfigFile, FileOnReadOnlyFileSystemLoads) {
  // Unlike a mode of 0444, a read-only mount refuses writing even to root.
  TestFolder dir;
  const std::string mount = dir / "mnt";
  ::mkdir(mount.c_str(), 0755);
  // The callback reports failure as text and success as an empty string; the assertion on that
  // text is made after it returns.
  const auto outcome = test::RunWithPrivateTmpfs(mount, 65536, [&]() -> std::string {
    WorldState saved = SpecialWorld();
    const std::string file = mount + "/ro.zel";
    WriteConfigFile(saved, file);
    if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return "remount read-only failed";
    // Confirms that opening for writing really fails with EROFS. Otherwise a load that asks for
    // write access would pass unnoticed.
    if (::open(file.c_str(), O_RDWR) >= 0 || errno != EROFS) return "the mount is still writable";
    WorldState w;
    if (!ReadConfigFile(w, file)) return "the read-only file did not load";
    if (w.Record.Bytes != saved.Record.Bytes) return "the record differs";
    return "";
  });
  if (outcome.Skipped) GTEST_SKIP() << "a private mount is not allowed here";
  EXPECT_EQ(outcome.Failure, "");
}

TEST(ConfigFile, WriteIntoMissingFolderFailsAndCreatesNothing) {
  TestFolder dir;
  WorldState w = SpecialWorld();
  try {
    WriteConfigFile(w, dir / "absent/new.zel");
    ADD_FAILURE() << "the write succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Failure(), "File not found");
    EXPECT_EQ(e.FileName(), dir / "absent/new.zel");
  }
  // An empty folder shows that neither the missing parent nor a temporary file was made on the way
  // to the error.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(ConfigFile, WriteOnFullDiskKeepsThePreviousFile) {
  TestFolder dir;
  const std::string mount = dir / "mnt";
  ::mkdir(mount.c_str(), 0755);
  // With 4096-byte pages this disk holds four; the 3912-byte kept.zel takes one and the filler the
  // rest.
  const auto outcome = test::RunWithPrivateTmpfs(mount, 16384, [&]() -> std::string {
    const std::string file = mount + "/kept.zel";
    WorldState old = BusyWorld();
    WriteConfigFile(old, file);
    const std::string previous = ReadBytes(file);
    // Fill the rest of the disk.
    const int fd = ::open((mount + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Saved before close, which may change errno. If the filler could not be opened, the write
    // fails with another error and the next check reports it.
    const int fillErr = errno;
    ::close(fd);
    if (fillErr != ENOSPC) return "filling did not end with ENOSPC";

    WorldState fresh = SpecialWorld();
    try {
      // Overwriting kept.zel in place could reuse its own page and succeed, so the expected error
      // shows that the new record needs room of its own while the old file stands.
      WriteConfigFile(fresh, file);
      return "the write on a full disk succeeded";
    } catch (const IoError& e) {
      if (e.Failure() != "Disk full") return "failure was " + e.Failure();
      if (e.FileName() != file) return "file name was " + e.FileName();
    }
    if (ReadBytes(file) != previous) return "the previous file changed";
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mount))
      names.insert(e.path().filename().string());
    // The exact set of names catches a leftover under whatever name, and also the loss of
    // kept.zel.
    if (names != std::set<std::string>{"kept.zel", "filler"}) return "a temporary file was left";
    return "";
  });
  if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
  EXPECT_EQ(outcome.Failure, "");
}

}  // namespace
}  // namespace corvanta
