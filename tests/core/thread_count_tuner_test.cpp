// The thread count a run's steps use, learnt from how fast they went: fed
// steps whose time depends on the count as a machine's would, the tuner
// settles on the fastest count, tries others less and less often while they
// lose, tries again soon when the machine's load changes, and is not led
// away from the fastest count by one spell of noise.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/thread_count_tuner.h"

namespace corvanta {
namespace {

// The tuner fed steps whose time depends on the count as a machine's would:
// it settles on the fastest count, from above and from below, finds it again
// when the machine changes, and steps down at once when the caller mostly
// waits.
TEST(ThreadCountTuner, SettlesOnTheFastestCountAndFollowsTheMachine) {
  // Nanoseconds per step on c threads when `best` threads go fastest.
  auto cost = [](int c, int best) { return 1'000'000.0 * (1 + 0.3 * std::abs(c - best)); };
  auto feed = [&](ThreadCountTuner& t, int best, int steps) {
    for (int s = 0; s < steps; ++s) t.StepTook(static_cast<std::int64_t>(cost(t.Count(), best)), 0);
  };
  // Where the tuner is after many steps, and how often it leaves the best.
  auto settled = [&](ThreadCountTuner& t, int best) {
    feed(t, best, 2000);
    int elsewhere = 0;
    for (int s = 0; s < 2000; ++s) {
      elsewhere += t.Count() != best;
      t.StepTook(static_cast<std::int64_t>(cost(t.Count(), best)), 0);
    }
    return elsewhere;
  };
  ThreadCountTuner t(8, 6);
  EXPECT_EQ(t.Count(), 6);
  for (int best : {3, 8, 1, 5}) {
    // Away from the best count only for trials, now and then.
    EXPECT_LT(settled(t, best), 2000 / 8) << "steps away from " << best;
  }
  // Waiting for most of every step: one thread fewer tried at once, and kept
  // when faster.
  ThreadCountTuner starved(8, 8);
  for (int s = 0; s < ThreadCountTuner::SpellSteps; ++s) starved.StepTook(1'000'000, 900'000);
  EXPECT_EQ(starved.Count(), 7);
  for (int s = 0; s < ThreadCountTuner::SpellSteps; ++s) starved.StepTook(500'000, 0);
  EXPECT_EQ(starved.Count(), 7);
  starved.Restart(2);
  EXPECT_EQ(starved.Count(), 2);
  ThreadCountTuner single(1, 1);
  feed(single, 3, 500);
  EXPECT_EQ(single.Count(), 1);
}

// Settled, with its trials far apart and the next one due upwards, a tuner
// whose caller waits for more than half of a spell tries one thread fewer
// at the very next spell; a caller waiting less than half does not.
TEST(ThreadCountTuner, AStarvedSpellAfterSettlingTriesOneThreadFewerAtOnce) {
  auto cost = [](int c) { return static_cast<std::int64_t>(1'000'000.0 * (1 + 0.3 * std::abs(c - 6))); };
  const struct {
    const char* What;
    std::int64_t WaitedPerMille;  // of each step of the spell
    int Next;                     // the count of the spell after it
  } cases[] = {
      {"waited 90%", 900, 5},
      {"waited 51%", 510, 5},
      {"waited 50%", 500, 6},
      {"waited 10%", 100, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ThreadCountTuner t(8, 6);
    for (int s = 0; s < 4000; ++s) t.StepTook(cost(t.Count()), 0);  // settled on 6, trials far apart
    // Up to the end of a (losing) trial of 5: the next trial would be 7, many spells on.
    int steps = 0;
    while (t.Count() != 5 && ++steps < 10000) t.StepTook(cost(t.Count()), 0);
    while (t.Count() != 6 && ++steps < 10000) t.StepTook(cost(t.Count()), 0);
    ASSERT_LT(steps, 10000) << "no trial of 5";
    for (int s = 0; s < ThreadCountTuner::SpellSteps; ++s) {
      ASSERT_EQ(t.Count(), 6);
      t.StepTook(cost(6), cost(6) * c.WaitedPerMille / 1000);
    }
    EXPECT_EQ(t.Count(), c.Next);
  }
}

// A machine on which a step on c threads takes Fastest nanoseconds on Best
// threads and Slope of that more for each thread away from Best.
struct Machine {
  int Best = 6;
  double Fastest = 1'000'000;
  double Slope = 0.3;
  std::int64_t Step(int c) const { return std::llround(Fastest * (1 + Slope * std::abs(c - Best))); }
};

void Feed(ThreadCountTuner& t, const Machine& m, int steps) {
  for (int s = 0; s < steps; ++s) t.StepTook(m.Step(t.Count()), 0);
}

// Steps on m until the tuner tries another count (0: it is trying one
// now); `limit` when it has not within that many.
int StepsUntilTrial(ThreadCountTuner& t, const Machine& m, int limit) {
  int steps = 0;
  while (!t.Trying() && steps < limit) {
    t.StepTook(m.Step(t.Count()), 0);
    ++steps;
  }
  return steps;
}

// Steps on m until the trial under way has ended.
void EndTrial(ThreadCountTuner& t, const Machine& m) {
  for (int s = 0; t.Trying() && s < 1000; ++s) t.StepTook(m.Step(t.Count()), 0);
  ASSERT_FALSE(t.Trying());
}

// Settled on 6 threads of a machine whose steps take 1 ms (spells of
// SpellSteps steps): the trials, which lose, come ever further apart, past
// one spell in 16, up to LongestTrialInterval; when the steps of the count
// that stays then get much faster or slower the trials come again within a
// few spells, and a new fastest count is found long before the next trial
// was due; a change within the noise leaves them far apart.
TEST(ThreadCountTuner, TrialsGrowRareWhileTheyLoseAndComeBackWhenTheLoadChanges) {
  constexpr int Spell = ThreadCountTuner::SpellSteps;
  constexpr int Longest = ThreadCountTuner::LongestTrialInterval * Spell;
  const Machine settledOn;
  const struct {
    const char* What;
    Machine After;
    bool SoonTrial;  // a trial within a few spells, else not for long
  } cases[] = {
      {"unchanged", settledOn, false},
      {"steps 10 % longer", {6, 1'100'000, 0.3}, false},
      {"steps 30 % shorter", {6, 700'000, 0.3}, false},
      {"steps twice as long", {6, 2'000'000, 0.3}, true},
      {"steps twice as long, fastest on 3", {3, 1'400'000, 0.2}, true},
      {"steps a third as long, fastest on 8", {8, 200'000, 0.2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ThreadCountTuner t(8, 6);
    Feed(t, settledOn, 40 * Longest);
    ASSERT_EQ(t.Count(), 6);
    // Two trials in a row: the steps between them.
    ASSERT_LT(StepsUntilTrial(t, settledOn, 2 * Longest), 2 * Longest);
    EndTrial(t, settledOn);
    const int gap = StepsUntilTrial(t, settledOn, 2 * Longest);
    EXPECT_GE(gap, Longest / 2) << "trials that lose still come often";
    EXPECT_LT(gap, 2 * Longest) << "no trial at all";
    EndTrial(t, settledOn);
    // The machine changes just after a trial.
    const int next = StepsUntilTrial(t, c.After, 2 * Longest);
    if (c.SoonTrial) {
      EXPECT_LE(next, 4 * Spell);
      Feed(t, c.After, Longest / 2);
      EXPECT_EQ(t.Count(), c.After.Best);
    } else {
      EXPECT_GE(next, Longest / 2);
    }
  }
}

// A trial is kept only when it is faster than the count that stays in two
// spells running, so one lucky spell does not lead the run away; and the
// count that stays is judged by the median of its last spells, so one slow
// spell of it (another program took a core for a moment) does not let a
// slower trial win. The tuner starts on 6: its first spells, a trial of 5
// (which loses here), spells of 6 up to the trial of 7, the last two of them
// with the step times the case gives, and the trial of 7, its spells with
// the case's step times.
TEST(ThreadCountTuner, OneSpellOfNoiseDoesNotChangeTheCount) {
  const struct {
    const char* What;
    double SixAfter[2];  // ms per step in the two spells of 6 before the trial of 7
    double Seven[2];     // ms per step in the trial of 7's spells
    int Count;           // the count after the trial
  } cases[] = {
      {"7 slower", {1, 1}, {1.2, 1.2}, 6},
      {"7 faster in its first spell only", {1, 1}, {0.8, 1.0}, 6},
      {"7 faster in its second spell only", {1, 1}, {1.0, 0.8}, 6},
      {"7 faster in both", {1, 1}, {0.8, 0.8}, 7},
      {"7 slower, after one slow spell of 6", {1, 2}, {1.1, 1.1}, 6},
      {"7 slower, after one slow spell of 6 and a fast one", {0.5, 2}, {1.1, 1.1}, 6},
      {"6 slower since two spells, 7 faster than that", {2, 2}, {1.1, 1.1}, 7},
      {"6 slower since two spells, 7 a little faster than that", {2, 2}, {1.6, 1.6}, 7},
      {"6 slower since two spells, 7 as slow", {2, 2}, {2, 2}, 6},
  };
  constexpr int Spell = ThreadCountTuner::SpellSteps;  // steps of 1 ms and less make a spell
  auto spell = [](ThreadCountTuner& t, double ms) {
    // Steps of at least 0.5 ms: SpellSteps of them fill any spell.
    for (int s = 0; s < Spell; ++s) t.StepTook(std::llround(ms * 1e6), 0);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ThreadCountTuner t(8, 6);
    for (int k = 0; k < ThreadCountTuner::Remembered; ++k) spell(t, 1);
    ASSERT_TRUE(t.Trying());
    ASSERT_EQ(t.Count(), 5);
    spell(t, 1.3);
    ASSERT_FALSE(t.Trying());
    for (int k = 0; k < ThreadCountTuner::TrialBackOff - 2; ++k) spell(t, 1);
    ASSERT_FALSE(t.Trying());
    spell(t, c.SixAfter[0]);
    spell(t, c.SixAfter[1]);
    ASSERT_TRUE(t.Trying());
    ASSERT_EQ(t.Count(), 7);
    spell(t, c.Seven[0]);
    if (t.Trying()) spell(t, c.Seven[1]);
    EXPECT_FALSE(t.Trying());
    EXPECT_EQ(t.Count(), c.Count);
  }
}

// A trial that won its two spells by luck (another program left the cores
// for a moment) is undone as soon as its count has a median of its own that
// is no shorter than the count it left: the tuner is back on 6 within a few
// spells, not only at a trial 8 spells or more later. A count that is as
// fast as its trial stays.
TEST(ThreadCountTuner, AWinThatTheNextSpellsBelieIsUndone) {
  constexpr int Spell = ThreadCountTuner::SpellSteps;
  const struct {
    const char* What;
    double Five;  // ms per step on 5 after its trial
    int Count;    // the count a few spells on
  } cases[] = {
      {"5 slower than 6", 1.3, 6},
      {"5 as fast as 6", 1.0, 6},
      {"5 a little faster than 6", 0.98, 6},
      {"5 as fast as in its trial", 0.8, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ThreadCountTuner t(8, 6);
    auto stepMs = [&](int count) { return count == 6 ? 1.0 : count == 5 ? c.Five : 1.5; };
    auto spell = [&](double ms) {
      for (int s = 0; s < Spell; ++s) t.StepTook(std::llround(ms * 1e6), 0);
    };
    for (int k = 0; k < ThreadCountTuner::Remembered; ++k) spell(1);
    ASSERT_EQ(t.Count(), 5);
    spell(0.8);
    spell(0.8);  // the trial of 5 wins twice
    ASSERT_FALSE(t.Trying());
    ASSERT_EQ(t.Count(), 5);
    // Its next spells, a trial of 4 among them, as the machine really is.
    for (int k = 0; k < ThreadCountTuner::Remembered + 1; ++k) spell(stepMs(t.Count()));
    EndTrial(t, Machine{});
    EXPECT_EQ(t.Count(), c.Count);
  }
}

// A run that starts on its fastest count (a quiet machine) tries each of
// its neighbours once early on, and the next trial only much later: the
// trials of its first second, which it pays for, are few.
TEST(ThreadCountTuner, AfterBothNeighboursLostTrialsComeFarApart) {
  constexpr int Spell = ThreadCountTuner::SpellSteps;
  const struct {
    int Start;
    int FirstTrial, SecondTrial;  // the counts tried
  } cases[] = {{4, 3, 5}, {2, 1, 3}, {8, 7, 7}, {1, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    ThreadCountTuner t(8, c.Start);
    const Machine m{c.Start, 1'000'000, 0.3};
    EXPECT_EQ(StepsUntilTrial(t, m, 1000), ThreadCountTuner::Remembered * Spell) << "the first trial";
    EXPECT_EQ(t.Count(), c.FirstTrial);
    EndTrial(t, m);
    EXPECT_LE(StepsUntilTrial(t, m, 1000), 16 * Spell) << "the second trial";
    EXPECT_EQ(t.Count(), c.SecondTrial);
    EndTrial(t, m);
    EXPECT_GE(StepsUntilTrial(t, m, 1000), 32 * Spell) << "the third trial";
  }
}

// From the start, a trial that wins is followed at the next spell by one
// more step the same way: a fastest count a few threads away is reached in
// a few spells for each thread, without trials going back first.
TEST(ThreadCountTuner, WalksToAFastestCountAFewThreadsAway) {
  constexpr int Spell = ThreadCountTuner::SpellSteps;
  const struct {
    int Start, Best;
  } cases[] = {{6, 3}, {6, 1}, {2, 6}, {1, 8}, {4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + " to " + std::to_string(c.Best));
    ThreadCountTuner t(8, c.Start);
    const Machine m{c.Best, 1'000'000, 0.3};
    // The first spells; the first trial, which may go the other way, and
    // the spells until the next; then for each thread of the way a spell of
    // the count that stays and the trial's two.
    const int spells = ThreadCountTuner::Remembered + 1 + ThreadCountTuner::TrialBackOff + 3 * std::abs(c.Start - c.Best);
    Feed(t, m, spells * Spell);
    EndTrial(t, m);
    EXPECT_EQ(t.Count(), c.Best);
  }
}

}  // namespace
}  // namespace corvanta
