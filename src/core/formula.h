#pragma once
// The pair formula in force, chosen by the window's radio buttons or the
// runner's --formula option.

namespace corvanta {

enum class Formula { E, P, SE, SP, Zero };

}  // namespace corvanta
