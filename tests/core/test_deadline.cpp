// Every core test ends within a minute, or the program stops naming it.
#include "support/test_deadline.h"

CORVANTA_TEST_DEADLINE(60);
