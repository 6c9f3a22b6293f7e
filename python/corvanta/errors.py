"""The errors of the package."""

from __future__ import annotations


class StepError(ArithmeticError):
    """An arithmetic error ended a step, as ``corvanta-run`` reports it.

    The message is the runner's ("step 12: Floating point overflow (pondons 3
    and 7)"). ``step`` is the failed step, counted from 1 in the call that ran
    it; ``pondons`` the pair of the failing term as slot numbers 1 to 48, lower
    first, or None when the failure names no pair. The world is left as the
    runner leaves it: in the state after step ``step - 1``.
    """

    def __init__(self, message: str, step: int, pondons: tuple[int, int] | None):
        super().__init__(message)
        self.step = step
        self.pondons = pondons

    def __reduce__(self):
        return (StepError, (str(self), self.step, self.pondons))


def step_error(failure: tuple[int, str, int, int]) -> StepError:
    """The StepError of a failure tuple (step, text, first, second) of _core."""
    step, text, first, second = failure
    return StepError(text, step, (first, second) if first else None)
