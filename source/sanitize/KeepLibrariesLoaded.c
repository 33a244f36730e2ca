// Linked into every program of a sanitizer build, and only there (see the
// top-level CMakeLists.txt).
//
// A library unloaded while the process runs takes its data with it. What a
// GL driver, a toolkit module or a media plugin still held in its globals
// then looks like a leak of ours to the leak check at exit, and a leak with
// no name left: the allocating frame lies in a module that is gone, so no
// suppression can match it. Whether a driver leaves such a block at all
// depends on the machine (llvmpipe keeps one for the processor's caches
// when the processor reports them). Kept mapped, as in any process that
// never closes it, the library's data is searched like every other's, and a
// block it holds is its own; ours, held by nothing, are still reported.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>

// Every library's call binds to this one: the program exports it
// (-Wl,--export-dynamic-symbol=dlclose) and comes first in the search.
int dlclose(void* handle)
{
	int (*next)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
	struct link_map* map = NULL;
	// One more reference taken with RTLD_NODELETE keeps the library mapped
	// once its count falls to none; the count, the destructors' time (the
	// process's end) and the caller's answer are otherwise the real ones.
	if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
	{
		void* kept = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
		if (kept)
			next(kept);
	}
	return next(handle);
}
