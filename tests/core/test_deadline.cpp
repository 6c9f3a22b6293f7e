// Every core test ends within 45 s, or the program stops naming it.
#include "support/test_deadline.h"

CORVANTA_TEST_DEADLINE(45);
