// A library that keeps a block for as long as it is loaded, reachable only
// from its own data, as a GL driver keeps what it learnt of the processor.
#include <stdlib.h>

static void* held;

void heldBlockTake(void)
{
	held = realloc(held, 128);
}
