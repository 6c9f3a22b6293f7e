#pragma once
// The live pondons of a world, for every loop that means "each live pondon":
//
//   for (const int i : LivePondons(w)) ...
//
// visits, in ascending order, the slots from 1 to PondonCount whose Present
// flag is set. PondonCount is the one bound of every per-slot loop (it is
// MaxPondons once the program has started); a slot above it is never visited,
// live or not. A count outside 0..MaxPondons is held to it, so no loop reads
// past the arrays. LivePondons(w, FirstSlotWithYZ) starts at that slot.
// A record taken from a world (a run's sample) keeps the world's Present and
// PondonCount and is gone through as LivePondons(s.Present, s.PondonCount).
//
// The range reads Present as it goes: a loop that clears a slot's flag does
// not see the slots it cleared ahead of itself.

#include "core/world_state.h"

namespace corvanta {

// A count of slots held to 0..MaxPondons.
inline int HeldToSlots(int count) { return count < 0 ? 0 : (count > MaxPondons ? MaxPondons : count); }

// The last slot every per-slot loop visits: PondonCount held to 0..MaxPondons.
inline int LastVisitedSlot(const WorldState& w) { return HeldToSlots(w.PondonCount); }

class LivePondons {
 public:
  explicit LivePondons(const WorldState& w, int first = 1) : LivePondons(w.Present, w.PondonCount, first) {}
  LivePondons(const SlotArray<FlagByte>& present, int pondonCount, int first = 1)
      : present_(present), first_(first), last_(HeldToSlots(pondonCount)) {}

  class Iterator {
   public:
    Iterator(const SlotArray<FlagByte>& present, int slot, int last)
        : present_(&present), slot_(slot), last_(last) {
      SkipDead();
    }
    int operator*() const { return slot_; }
    Iterator& operator++() {
      ++slot_;
      SkipDead();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return slot_ != other.slot_; }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    void SkipDead() {
      while (slot_ <= last_ && (*present_)[slot_] == 0) ++slot_;
      if (slot_ > last_) slot_ = last_ + 1;
    }
    const SlotArray<FlagByte>* present_;
    int slot_;
    int last_;
  };

  Iterator begin() const { return Iterator(present_, first_ < 1 ? 1 : first_, last_); }
  Iterator end() const { return Iterator(present_, last_ + 1, last_); }

 private:
  const SlotArray<FlagByte>& present_;
  int first_;
  int last_;
};

}  // namespace corvanta
